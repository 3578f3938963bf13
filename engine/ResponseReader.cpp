// Reading one response: the head, then the body by length or by chunks,
// into memory, into the download's output file, or nowhere (a 205's).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "engine/ChunkDecoder.h"
#include "engine/HttpClient.h"
#include "engine/ResponseHead.h"
#include "platform/CRuntime.h"

int CHttpClient::ReadResponse() {
  if (!ReadHead()) return 0;
  CRequestState& request = *m_Request;

  if (request.m_Body == ANSWER_BODY_NONE) {
    // No body, whatever the head says: anything after the head belongs to
    // no response of ours, and is neither kept nor shown. A download's file
    // stays as the head leaves it, for the download to settle.
    request.m_ResponseClean = request.m_RawStream.m_Length == 0 ? 1 : 0;
    request.m_RawStream.CutEnd(0);
    return 1;
  }

  if (!ChooseBodyRoute()) return 0;
  const int read = request.m_Chunked ? ReadChunkedBody() : ReadBodyByLength();
  // Without a length or chunks the answer ends at its head for us, but its
  // sender may still be sending its body: what comes next on the
  // connection could be that body, not the next answer.
  if (!request.m_LengthKnown) request.m_ResponseClean = 0;
  return request.m_Sink->End(read);
}

int CHttpClient::ParseHeaders() {
  CResponseHeadFields fields;
  const int parsed = ReadHeadFields(m_Request->m_ResponseHead, &fields);
  static_cast<CResponseHeadFields&>(*m_Request) = std::move(fields);
  return parsed;
}

int CHttpClient::ReadHeadFields(const std::string& headText, CResponseHeadFields* fields) {
  if (!ReadParsedHead(headText, &fields->m_Head)) {
    m_Request->m_ErrorCode = HTTP_ERR_RESPONSE_FORMAT;
    return 0;
  }
  fields->m_StatusCode = fields->m_Head.m_StatusCode;
  fields->m_ResponseVersion = fields->m_Head.m_Version;
  fields->m_ReasonPhrase = fields->m_Head.m_Reason;
  FillHeaderMap(fields->m_Head, fields->m_ResponseHeaders);

  HttpError error = HTTP_ERR_NONE;
  if (!ReadBodyFields(fields->m_Head, m_Request->m_Method, fields, &error)) {
    m_Request->m_ErrorCode = error;
    return 0;
  }

  // Any Location with a value makes a redirect, which closes the
  // connection; the first such line is the one kept.
  if (fields->m_StatusCode >= 300 && fields->m_StatusCode <= 399) {
    for (const HeadField& field : fields->m_Head.m_Fields) {
      if (!field.m_Value.empty() && StrICmp(field.m_Name.c_str(), "Location") == 0) {
        fields->m_Location = field.m_Value;
        break;
      }
    }
  }
  return 1;
}

int CHttpClient::ReadHead() {
  CRequestState& request = *m_Request;
  const CMemStream& raw = request.m_RawStream;
  char buffer[kReceiveBlock];
  for (;;) {
    // Bytes behind an interim answer may already hold the next head. The
    // limit is judged on the head's own bytes, never on what one receive
    // brought: only its first kHeadLimit bytes are searched.
    const size_t searched = raw.m_Length < kHeadLimit ? raw.m_Length : kHeadLimit;
    const size_t headLength = raw.m_Data ? FindHeadEnd(raw.m_Data, searched) : 0;
    if (headLength > 0) {
      std::string head;
      if (!MoveHeadOut(static_cast<unsigned int>(headLength), &head)) return 0;
      CResponseHeadFields fields;
      const int parsed = ReadHeadFields(head, &fields);
      // A 1xx answer we did not ask for comes before the final one, which is
      // the one shown, stored and reported; nothing of it stays.
      if (parsed && IsInterimStatus(fields.m_StatusCode)) continue;
      request.m_ResponseHead = std::move(head);
      static_cast<CResponseHeadFields&>(request) = std::move(fields);
      // The head callback sees the head even when it is refused.
      if (m_HeadCallback) m_HeadCallback(this, request.m_ResponseHead.c_str(), m_CallbackParam);
      return parsed;
    }
    if (raw.m_Length >= kHeadLimit) {
      request.m_ErrorCode = HTTP_ERR_RESPONSE_FORMAT;
      return 0;
    }
    int received = 0;
    if (!Receive(buffer, &received)) return 0;
    if (!KeepInMemory(request.m_RawStream, buffer, static_cast<unsigned int>(received),
                      &request.m_ErrorCode))
      return 0;
  }
}

int CHttpClient::MoveHeadOut(unsigned int headLength, std::string* head) {
  CMemStream& raw = m_Request->m_RawStream;
  // The head is handled as text from here on: a zero byte would cut it, and
  // the lines after it would be lost unseen.
  if (memchr(raw.m_Data, 0, headLength)) {
    m_Request->m_ErrorCode = HTTP_ERR_RESPONSE_FORMAT;
    return 0;
  }
  head->assign(raw.m_Data, headLength);
  raw.DropFront(headLength);
  return 1;
}

void CHttpClient::ReportData(const char* data, unsigned int length) {
  if (m_DataCallback && m_Request->m_Sink->Shown())
    m_DataCallback(this, data, static_cast<int>(length), m_CallbackParam);
}

void CHttpClient::ReportProgress(uint64_t done) {
  const CRequestState& request = *m_Request;
  if (m_ProgressCallback && request.m_Sink->ToFile())
    m_ProgressCallback(this, static_cast<uint64_t>(request.m_ContentLength), done,
                       m_CallbackParam);
}

int CHttpClient::DeliverFirstBytes(unsigned int length) {
  if (length == 0) return 1;
  CRequestState& request = *m_Request;
  CBodySink& sink = *request.m_Sink;
  const char* first = request.m_RawStream.m_Data;
  // The data of framed bytes reached the sink as the chunk decoder took
  // them; the framing waits where it is for the decoder's next call.
  if (!sink.Received(first, length)) return 0;
  if (!request.m_Chunked && !sink.StoreFirst(first, length)) return 0;
  ReportProgress(length);
  ReportData(first, length);
  // A body in a file needs no copy of them in memory, one shown nowhere
  // none at all.
  if (!request.m_Chunked && (sink.ToFile() || !sink.Shown())) request.m_RawStream.CutEnd(0);
  return 1;
}

int CHttpClient::ReadBodyByLength() {
  CRequestState& request = *m_Request;
  const uint64_t length = static_cast<uint64_t>(request.m_ContentLength);
  // Bytes beyond the announced length are no body: they are neither kept nor
  // written, and they make the connection unfit for another request.
  int surplus = 0;
  if (static_cast<uint64_t>(request.m_RawStream.m_Length) > length) {
    request.m_RawStream.CutEnd(static_cast<unsigned int>(length));
    surplus = 1;
  }
  uint64_t have = request.m_RawStream.m_Length;
  if (!DeliverFirstBytes(request.m_RawStream.m_Length)) return 0;

  char buffer[kReceiveBlock];
  while (have < length) {
    int received = 0;
    if (!Receive(buffer, &received)) return 0;
    unsigned int piece = static_cast<unsigned int>(received);
    if (piece > length - have) {
      piece = static_cast<unsigned int>(length - have);
      surplus = 1;
    }
    have += piece;
    if (!request.m_Sink->Received(buffer, piece) || !request.m_Sink->Store(buffer, piece)) return 0;
    ReportData(buffer, piece);
    ReportProgress(have);
  }
  request.m_ResponseClean = surplus ? 0 : 1;
  return 1;
}

int CHttpClient::ReadChunkedBody() {
  CRequestState& request = *m_Request;
  CMemStream& raw = request.m_RawStream;
  // Each block is decoded before it is passed on, so that the callbacks and
  // a file of the bytes as received get the answer's bytes and none of what
  // came behind its end in the same block. The framed bytes wait in
  // m_RawStream until the decoder takes them; chunk data leaves it on every
  // call, so it holds a line at most.
  unsigned int taken = 0;
  int decoded = DecodeBufferedChunks(&taken);
  if (decoded < 0) return 0;
  const unsigned int first = decoded == 1 ? taken : raw.m_Length;
  if (!DeliverFirstBytes(first)) return 0;
  unsigned int surplus = raw.m_Length - first;
  raw.DropFront(taken);
  uint64_t have = first;

  char buffer[kReceiveBlock];
  while (decoded == 0) {
    int received = 0;
    if (!Receive(buffer, &received)) return 0;
    const unsigned int piece = static_cast<unsigned int>(received);
    if (!KeepInMemory(raw, buffer, piece, &request.m_ErrorCode)) return 0;
    taken = 0;
    decoded = DecodeBufferedChunks(&taken);
    if (decoded < 0) return 0;
    // Whatever stays behind the end came in this block: everything before
    // it was decoded by earlier calls.
    surplus = decoded == 1 ? raw.m_Length - taken : 0;
    const unsigned int part = piece - surplus;
    have += part;
    if (!request.m_Sink->Received(buffer, part)) return 0;
    ReportData(buffer, part);
    ReportProgress(have);
    raw.DropFront(taken);
  }
  // Bytes after the end are no answer of ours.
  raw.CutEnd(0);
  request.m_ResponseClean = surplus == 0 ? 1 : 0;
  return 1;
}

int CHttpClient::DecodeChunks() {
  if (!m_Request->m_Chunked) return 1;
  unsigned int taken = 0;
  const int result = DecodeBufferedChunks(&taken);
  m_Request->m_RawStream.DropFront(taken);
  return result;
}

int CHttpClient::DecodeBufferedChunks(unsigned int* taken) {
  CRequestState& request = *m_Request;
  const CMemStream& raw = request.m_RawStream;
  HttpError error = HTTP_ERR_NONE;
  const int result = request.m_ChunkProgress.Decode(raw.m_Data + *taken, raw.m_Length - *taken,
                                                    taken, StoreChunkData,
                                                    request.m_Sink.get(), &error);
  // A sink that stopped the decoder has set its own code.
  if (result < 0 && error != HTTP_ERR_NONE) request.m_ErrorCode = error;
  return result;
}

int CHttpClient::StoreChunkData(void* sink, const char* data, unsigned int length) {
  return static_cast<CBodySink*>(sink)->Store(data, length);
}
