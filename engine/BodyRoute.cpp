// Where the bytes of a response body go: chosen once when the head is in,
// then every received byte and every byte of the body itself passes to the
// sink chosen, which holds what it writes to and writes without asking
// again.
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "engine/ContentRange.h"
#include "engine/HttpClient.h"
#include "engine/ResponseHead.h"

namespace {

// The download's file, the body's own bytes as they came.
class CFileSink : public CBodySink {
 public:
  CFileSink(CDownloadTarget& target, HttpError* error) : m_Target(target), m_Error(error) {}
  int Received(const char*, unsigned int) override { return 1; }
  int Store(const char* data, unsigned int length) override { return Write(data, length); }
  int StoreFirst(const char* data, unsigned int length) override { return Store(data, length); }
  // Gathered bytes reach the file on every way out, failures included, so
  // the download finds the file as if every piece had been written at once.
  int End(int read) override {
    if (m_Target.Flush() || !read) return read;
    *m_Error = HTTP_ERR_FILE_OPERATION;
    return 0;
  }
  int ToFile() const override { return 1; }

 protected:
  int Write(const char* data, size_t length) {
    if (m_Target.Write(data, length)) return 1;
    *m_Error = HTTP_ERR_FILE_OPERATION;
    return 0;
  }

  CDownloadTarget& m_Target;
  HttpError* m_Error;
};

// The download's file, every byte as it came, framing included.
class CAsReceivedFileSink : public CFileSink {
 public:
  CAsReceivedFileSink(CDownloadTarget& target, HttpError* error) : CFileSink(target, error) {}
  int Received(const char* data, unsigned int length) override { return Write(data, length); }
  int Store(const char*, unsigned int) override { return 1; }
  int StoreFirst(const char*, unsigned int) override { return 1; }
};

// The download's file, the body's own bytes through the caller's decoder.
class CDecodedFileSink : public CFileSink {
 public:
  CDecodedFileSink(CDownloadTarget& target, CBodyDecoder& decoder, HttpError* error)
      : CFileSink(target, error), m_Decoder(decoder) {}
  int Store(const char* data, unsigned int length) override {
    if (m_Decoder.Decode(data, length, WriteDecoded, this)) return 1;
    if (*m_Error == HTTP_ERR_NONE) *m_Error = HTTP_ERR_FILE_OPERATION;
    return 0;
  }
  // The decoder's verdict counts only for a body that arrived whole; one
  // cut off failed for that reason.
  int End(int read) override {
    int ok = read;
    if (ok && !m_Decoder.End()) {
      *m_Error = HTTP_ERR_FILE_OPERATION;
      ok = 0;
    }
    return CFileSink::End(ok);
  }

 private:
  static int WriteDecoded(void* sink, const char* data, size_t length) {
    return static_cast<CDecodedFileSink*>(sink)->Write(data, length);
  }

  CBodyDecoder& m_Decoder;
};

// Nowhere: a 205's body is no representation, so no file, no memory and no
// callback gets it; it is read through only to keep the connection in step.
class CDiscardSink : public CBodySink {
 public:
  int Received(const char*, unsigned int) override { return 1; }
  int Store(const char*, unsigned int) override { return 1; }
  int StoreFirst(const char*, unsigned int) override { return 1; }
  int End(int read) override { return read; }
  int ToFile() const override { return 0; }
  int Shown() const override { return 0; }
};

// A chunked part held to its Content-Range: the body's own bytes are
// counted as they pass on to the sink that takes them, and a part longer
// or shorter than its range is refused.
class CPartLengthSink : public CBodySink {
 public:
  CPartLengthSink(std::unique_ptr<CBodySink> inner, uint64_t length, HttpError* error)
      : m_Inner(std::move(inner)), m_Length(length), m_Error(error) {}
  int Received(const char* data, unsigned int length) override {
    return m_Inner->Received(data, length);
  }
  int Store(const char* data, unsigned int length) override {
    m_Stored += length;
    // Refused as soon as it shows, before a byte too many is written.
    if (m_Stored > m_Length) {
      *m_Error = HTTP_ERR_RESPONSE_FORMAT;
      return 0;
    }
    return m_Inner->Store(data, length);
  }
  int StoreFirst(const char* data, unsigned int length) override {
    return m_Inner->StoreFirst(data, length);
  }
  int End(int read) override {
    if (read && m_Stored != m_Length) {
      *m_Error = HTTP_ERR_RESPONSE_FORMAT;
      read = 0;
    }
    return m_Inner->End(read);
  }
  int ToFile() const override { return m_Inner->ToFile(); }

 private:
  std::unique_ptr<CBodySink> m_Inner;
  uint64_t m_Length;
  uint64_t m_Stored = 0;
  HttpError* m_Error;
};

}  // namespace

int CHttpClient::ChooseBodyRoute() {
  CRequestState& request = *m_Request;
  CMemStream& memory = request.m_Chunked ? request.m_DechunkedStream : request.m_RawStream;
  request.m_Sink = BodyToMemory(memory, &request.m_ErrorCode);
  CDownloadTarget* target = request.m_Download.m_Target;
  // Reset Content carries no representation, whatever bytes it frames:
  // they go nowhere, and a download's file stays as a 204 leaves it.
  const int resetContent = request.m_Body == ANSWER_BODY_RESET;
  if (!target || !*target || !IsSuccess()) {
    // The body of any other status is no download: it goes to memory, and
    // the file is put back as it was.
    if (target) target->Abandon();
    if (resetContent) request.m_Sink.reset(new CDiscardSink());
    if (resetContent || request.m_ContentLength <= kMemoryBodyLimit) return 1;
    request.m_ErrorCode = HTTP_ERR_BODY_TOO_LARGE;
    return 0;
  }
  // A 2xx body to a download goes to its file.
  uint64_t partLength = kAnyPartLength;
  if (!TakeBodyInFile(*target, &partLength)) return 0;
  if (resetContent) {
    request.m_Sink.reset(new CDiscardSink());
    return 1;
  }
  if (!ChooseFileSink(*target)) return 0;
  // A chunked body's length shows only as it is stored.
  if (partLength != kAnyPartLength && request.m_Chunked)
    request.m_Sink.reset(
        new CPartLengthSink(std::move(request.m_Sink), partLength, &request.m_ErrorCode));
  return 1;
}

int CHttpClient::ChooseFileSink(CDownloadTarget& target) {
  CRequestState& request = *m_Request;
  if (request.m_Download.m_KeepOrigin) {
    // Every byte as it came: there is nothing to decode.
    request.m_Sink.reset(new CAsReceivedFileSink(target, &request.m_ErrorCode));
    return 1;
  }
  request.m_Sink.reset(new CFileSink(target, &request.m_ErrorCode));
  // A body with a coding the table lacks is kept as it came, and the
  // decoder is never asked. No part behind a resumed file's old bytes gets
  // here coded (HoldPartToFile refused it).
  const std::vector<ContentCoding>& codings = request.m_ContentCodings.m_Codings;
  if (!m_BodyDecoder || !request.m_ContentCodings.Undoable() || !m_BodyDecoder->Begin(codings))
    return 1;
  request.m_BodyCodings = codings;
  // An outlet cannot be taken back: its body goes as it came to a scratch
  // file, and is decoded into the outlet once the whole of it is in.
  if (target.IsOutlet()) {
    if (target.CollectForOutlet()) return 1;
    request.m_ErrorCode = HTTP_ERR_FILE_OPERATION;
    return 0;
  }
  request.m_Sink.reset(new CDecodedFileSink(target, *m_BodyDecoder, &request.m_ErrorCode));
  return 1;
}

int CHttpClient::TakeBodyInFile(CDownloadTarget& target, uint64_t* partLength) {
  CRequestState& request = *m_Request;
  // Without a length the body would end only with the connection, which is
  // never waited for: the download would look complete and hold nothing.
  // An answer whose bytes are no representation stands as it is.
  const int noContent = request.m_Body != ANSWER_BODY_CONTENT;
  if (!request.m_LengthKnown && !noContent) {
    request.m_ErrorCode = HTTP_ERR_NO_BODY_LENGTH;
    return 0;
  }
  const uint64_t resumeFrom = target.ResumeFrom();
  if (request.m_StatusCode == 206 && (resumeFrom > 0 || !request.m_Download.m_CallerRange) &&
      !HoldPartToFile(resumeFrom, partLength))
    return 0;
  // A new file (or an outlet), a resumed one that a part continues, and one
  // that an answer without content leaves as it is, take the body where they
  // end. A file that was there, empty or not, is the user's: any other body
  // goes beside it.
  if (!target.HoldsEarlierFile() || (resumeFrom > 0 && request.m_StatusCode == 206) || noContent)
    return target.ContinueFile();
  // Any other 2xx answers with the whole resource. It replaces the file only
  // once it is complete; until then the old bytes stay as they are.
  if (target.ReplaceFile()) return 1;
  request.m_ErrorCode = HTTP_ERR_FILE_OPERATION;
  return 0;
}

int CHttpClient::HoldPartToFile(uint64_t resumeFrom, uint64_t* partLength) {
  CRequestState& request = *m_Request;
  // The file holds the resource's own bytes (decoded, or as an uncoded
  // answer brought them): a coded part counts positions of another form,
  // which a server that codes on the fly makes anew for every answer.
  if (resumeFrom > 0 && request.m_ContentCodings.Coded()) {
    request.m_ErrorCode = HTTP_ERR_CODED_PART;
    return 0;
  }
  // A part is the file's only where the file ends (or, with nothing asked
  // for, from byte 0) and on to the resource's end: anything short of that
  // is no whole download. A part without a range that reads whole, or with
  // lines that disagree on it, or whose body is not as long as the range,
  // could be from anywhere and would corrupt the file.
  std::string value;
  ContentRange range;
  const int fits = SingleValue(request.m_Head, "Content-Range", &value) == 1 &&
                   ParseContentRange(value, &range) && range.m_First == resumeFrom &&
                   ContentRangeReachesEnd(range);
  const uint64_t length = fits ? ContentRangeLength(range) : 0;
  if (!fits || (!request.m_Chunked && static_cast<uint64_t>(request.m_ContentLength) != length)) {
    request.m_ErrorCode = HTTP_ERR_RESPONSE_FORMAT;
    return 0;
  }
  *partLength = length;
  return 1;
}
