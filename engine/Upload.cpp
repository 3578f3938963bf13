// Sending one local file as the single part of a multipart/form-data POST,
// on the one road of every request.
#include <cinttypes>
#include <cstdio>
#include <string>

#include "engine/HttpClient.h"
#include "engine/Multipart.h"
#include "engine/PathSegment.h"
#include "platform/FileOwner.h"
#include "platform/FileSystem.h"

namespace {

// The file is read, sent and reported in blocks of this size.
const uint32_t kUploadBlock = 8192;

// The text after the last "\"; without one, after the last "/"; else all of
// it. A "\" outranks every "/", also one that comes after it.
std::string UploadBaseName(const char* path) {
  const std::string text = path;
  return LastSegment(text, text.find('\\') != std::string::npos ? "\\" : "/");
}

// The part head that names the file, the file's bytes and the closing
// boundary line. Its length is announced in a Content-Length request header
// from the file's size, so the head carries no line of its own. Sent once:
// an upload is a POST, never sent twice.
class CUploadBody : public CRequestBody {
 public:
  // source, when given, is read in place of opening filePath; it stays the
  // caller's.
  CUploadBody(const char* filePath, FileHandle source)
      : m_FilePath(filePath), m_Source(source), m_File(nullptr), m_Size(0) {}

  // Opens the file and sizes it (HTTP_ERR_FILE_OPERATION when it cannot be
  // opened or sized: a size that cannot be read would announce a wrong
  // length), then the body's Content-Type and Content-Length are its head
  // lines.
  int Prepare(CBodyContext& context) override {
    if (!OpenSource()) {
      context.Fail(HTTP_ERR_FILE_OPERATION);
      return 0;
    }
    const std::string boundary = MakeMimeBoundary();
    m_PartHead = BuildFilePartHeader(UploadBaseName(m_FilePath).c_str(), boundary.c_str());
    m_Trailer = "\r\n--" + boundary + "--";
    const uint64_t bodyLength = static_cast<uint64_t>(m_PartHead.size()) + m_Size + m_Trailer.size();
    char lengthText[32];
    snprintf(lengthText, sizeof(lengthText), "%" PRIu64, bodyLength);
    // Quoted: the boundary holds "=", which a MIME parameter value may carry
    // only inside a quoted string; strict form readers find no boundary else.
    context.AddHeader("Content-Type", "multipart/form-data; boundary=\"" + boundary + "\"");
    context.AddHeader("Content-Length", lengthText);
    return 1;
  }

  int HeadLength() const override { return -1; }

  // The file is closed once its bytes are out, before the answer is read.
  int Send(CBodyContext& context) override {
    const int sent = context.Send(m_PartHead.data(), static_cast<int>(m_PartHead.size())) &&
                     SendFileBlocks(context) &&
                     context.Send(m_Trailer.data(), static_cast<int>(m_Trailer.size()));
    CloseSource();
    return sent;
  }

 private:
  // The file open at its start with its size in m_Size: the caller's
  // source, or filePath opened here. 0 when it cannot be opened, sized or
  // set at its start.
  int OpenSource() {
    if (m_Source) {
      m_File = m_Source;
      if (FileGetSize(m_File, &m_Size) && FileSeek(m_File, 0, FILE_SEEK_BEGIN, nullptr)) return 1;
    } else if (m_FilePath) {
      m_Opened.reset(FileOpen(m_FilePath, FILE_OPEN_READ_EXISTING, FILE_SHARE_READERS));
      m_File = m_Opened.get();
      if (m_File && FileGetSize(m_File, &m_Size)) return 1;
    }
    CloseSource();
    return 0;
  }

  // The caller's source stays open for the caller.
  void CloseSource() {
    m_File = nullptr;
    m_Opened.Close();
  }

  // The file's m_Size bytes, a block at a time, with progress after each.
  int SendFileBlocks(CBodyContext& context) {
    char block[kUploadBlock];
    uint64_t done = 0;
    while (done < m_Size) {
      // Never more than is still due: a file that grows meanwhile must not
      // send past the announced length.
      const uint64_t due = m_Size - done;
      const uint32_t want = due < kUploadBlock ? static_cast<uint32_t>(due) : kUploadBlock;
      uint32_t got = 0;
      if (!m_File || !FileRead(m_File, block, want, &got) || got == 0) {
        // A read error, or the file shrank under us.
        context.Fail(HTTP_ERR_FILE_OPERATION);
        return 0;
      }
      if (!context.Send(block, static_cast<int>(got))) return 0;
      done += got;
      context.Progress(m_Size, done);
    }
    return 1;
  }

  const char* m_FilePath;
  FileHandle m_Source;
  // The file opened here from m_FilePath; none for the caller's source.
  CFileOwner m_Opened;
  // The file read: m_Source or m_Opened's.
  FileHandle m_File;
  uint64_t m_Size;
  std::string m_PartHead;
  std::string m_Trailer;
};

}  // namespace

int CHttpClient::Upload(const char* url, const char* filePath, std::string& response) {
  return Upload(url, filePath, response, nullptr);
}

int CHttpClient::Upload(const char* url, const char* filePath, std::string& response,
                        FileHandle source) {
  Reset();
  m_Request->m_Method = HTTP_METHOD_POST;
  CUploadBody body(filePath, source);
  return EndExchange(SendRequest(url, m_Request->m_Method, body), &response);
}
