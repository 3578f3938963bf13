// The value of one request, as the client holds it: everything a request
// knows, from the URL it went to and what the answer's head said to where
// its body went. A new one is made at the start of every operation (Reset)
// and the one before goes with all it held; only its memory blocks (the
// streams' blocks, the file's write block) pass on to the new one.
#ifndef ZELVORA_ENGINE_REQUESTSTATE_H
#define ZELVORA_ENGINE_REQUESTSTATE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ChunkDecoder.h"
#include "engine/Connection.h"
#include "engine/ContentEncoding.h"
#include "engine/DownloadTarget.h"
#include "engine/HeaderMap.h"
#include "engine/HttpTypes.h"
#include "engine/MemStream.h"
#include "engine/ResponseHead.h"

// What one head says; ParseHeaders sets all of it anew from every head it
// reads (the body's framing, its codings and the connection's fate:
// BodyFields). The front end reads the answer here.
struct CResponseHeadFields : BodyFields {
  // The head read once: status line and every header line in order.
  ParsedHead m_Head;
  // The header lines by name; the first value of a name stays.
  HeaderMap m_ResponseHeaders;
  int m_StatusCode = 0;
  std::string m_ResponseVersion;
  std::string m_ReasonPhrase;
  // A 3xx answer's first Location value that is not empty.
  std::string m_Location;
};

// Where the bytes of one response body go: chosen once its head is known
// (ChooseBodyRoute, BodyRoute.cpp), then handed every piece of it without
// another look at the route. Each sink holds what it writes to and where it
// says its failure. Each call 1, or 0 with that failure recorded.
//
// One order for every piece of the body: the sink takes it first, and only
// then do the callbacks hear of it (ReadResponse); a piece that is refused,
// by the sink or by the chunk framing, ends the read before any callback.
class CBodySink {
 public:
  virtual ~CBodySink() {}
  // Every received byte of the body, framing included.
  virtual int Received(const char* data, unsigned int length) = 0;
  // The body's own bytes (de-chunked).
  virtual int Store(const char* data, unsigned int length) = 0;
  // The first bytes of a body by length, which came with the head and wait
  // at the front of the request's m_RawStream.
  virtual int StoreFirst(const char* data, unsigned int length) = 0;
  // The body was read whole (read 1) or stopped (0): 1 when it stands whole
  // where it went.
  virtual int End(int read) = 0;
  // 1 when the body goes to the download's file: its progress is reported,
  // and nothing of it stays in memory.
  virtual int ToFile() const = 0;
  // 0 for a body that is no representation (a 205's): no callback hears of
  // it and nothing of it stays in memory.
  virtual int Shown() const { return 1; }
};

// No Content-Range holds the body to a length: a part holds one byte at
// least.
const uint64_t kAnyPartLength = 0;

// The sink of every body that is not a download's 2xx (but a 205's, which
// goes nowhere): body, the stream the body collects in (behind its first
// bytes for one by length), within kMemoryBodyLimit; a failure goes to
// *error.
std::unique_ptr<CBodySink> BodyToMemory(CMemStream& body, HttpError* error);

// Appends bytes to stream within kMemoryBodyLimit: a body in memory, and
// the head and chunk framing waiting in m_RawStream. 1, or 0 with
// *error = HTTP_ERR_BODY_TOO_LARGE.
int KeepInMemory(CMemStream& stream, const char* data, unsigned int size, HttpError* error);

// What a download asks of the answer's body, set before the exchange; empty
// for every other operation, whose body stays in memory.
struct CDownloadPlan {
  // The file that takes a 2xx body.
  CDownloadTarget* m_Target = nullptr;
  // Every byte as it came, chunk framing included (the caller's keepOrigin).
  int m_KeepOrigin = 0;
  // 1 when the request carries a Range among the caller's own headers: a
  // 206 then answers what the caller asked for. Without any Range a 206
  // stands for the file only when it holds the whole resource.
  int m_CallerRange = 0;
};

// One request and its response, from the defaults given here.
class CRequestState : public CResponseHeadFields {
 public:
  // Holds no stream block yet; a chunked body goes to m_DechunkedStream
  // until a route is chosen.
  CRequestState();
  CRequestState(const CRequestState&) = delete;
  CRequestState& operator=(const CRequestState&) = delete;

  // Takes over the memory blocks of the request before this one, emptied:
  // the two streams' blocks and the file's write block. That request's file
  // is put back first (CDownloadTarget::Abandon).
  void TakeBlocksOf(CRequestState& earlier);

  // The request.
  int m_UseTls = 0;
  HttpError m_ErrorCode = HTTP_ERR_NONE;
  std::string m_Host;
  std::string m_Path;
  unsigned short m_Port = 80;
  HttpMethod m_Method = HTTP_METHOD_GET;
  // Header lines of this request only (a resumed download's Range, an
  // upload's Content-Type and Content-Length); they go out among the
  // client's m_RequestHeaders, whose value wins a name both hold.
  HeaderMap m_RequestOnlyHeaders;
  // What the try under way met on the connection; every try starts with a
  // fresh one (SendOnce).
  CTryRecord m_Try;

  // The answer: its head as received, through its empty line, and 1 in
  // m_ResponseClean when it ended exactly where its framing says, so the
  // connection may carry another request.
  std::string m_ResponseHead;
  int m_ResponseClean = 0;
  // Bytes received after the head: the body by length, or the framed bytes
  // waiting for the chunk decoder; and a chunked body without its framing.
  CMemStream m_RawStream;
  CMemStream m_DechunkedStream;
  // The chunk decoder of a chunked body: how far it has come.
  CChunkDecoder m_ChunkProgress;

  // The body's way: the download's file from open to commit, the plan the
  // download set, the sink chosen (ChooseBodyRoute), and the codings the
  // body is decoded from there (empty when it is stored as it came).
  CDownloadTarget m_Target;
  CDownloadPlan m_Download;
  std::unique_ptr<CBodySink> m_Sink;
  std::vector<ContentCoding> m_BodyCodings;
  // 1 when the body went through the caller's decoder and could not be
  // decoded (a write that failed is no fault of the body's).
  int m_DecodeFailed = 0;
};

#endif
