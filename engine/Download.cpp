// Fetching a URL into a file: the request on the one road, the file in the
// hands of m_Target (DownloadTarget.h) from open to commit. A file that
// already holds data is resumed with a Range request.
#include <cinttypes>
#include <cstdio>
#include <string>

#include "engine/HttpClient.h"
#include "engine/ResponseHead.h"

int CHttpClient::Download(const char* url, const char* filePath, std::string& response,
                          const char* body, int bodyLen, int keepOrigin) {
  const HttpMethod method = (body && bodyLen > 0) ? HTTP_METHOD_POST : HTTP_METHOD_GET;
  return Download(url, filePath, response, method, body, bodyLen, keepOrigin);
}

int CHttpClient::Download(const char* url, const char* filePath, std::string& response,
                          HttpMethod method, const char* body, int bodyLen, int keepOrigin) {
  Reset();
  CRequestState& request = *m_Request;
  // A file the keeper holds locked for resuming is opened as it is.
  FileHandle held = filePath && m_EarlierFile ? m_EarlierFile->HandOver(filePath) : nullptr;
  if (!filePath || !request.m_Target.Open(filePath, held)) {
    request.m_ErrorCode = HTTP_ERR_FILE_OPERATION;
    return 0;
  }
  // What the reader needs of the download, handed over before the exchange.
  request.m_Download.m_Target = &request.m_Target;
  request.m_Download.m_KeepOrigin = keepOrigin;
  std::string callerRange;
  request.m_Download.m_CallerRange = GetHeaderValue("Range", callerRange, m_RequestHeaders);
  // For this request only; a Range among the client's own headers, in any
  // case, is sent instead, so that one request never asks for two.
  if (request.m_Target.ResumeFrom() > 0 && !request.m_Download.m_CallerRange) {
    char value[48];
    snprintf(value, sizeof(value), "bytes=%" PRIu64 "-", request.m_Target.ResumeFrom());
    request.m_RequestOnlyHeaders.insert(HeaderMap::value_type("Range", value));
  }
  // A resumed file holds the resource's own bytes: the rest is asked for in
  // that form, so that a server that codes on the fly sends bytes that
  // continue it. An Accept-Encoding of the caller's, in any case, stands.
  std::string callerCodings;
  if (request.m_Target.ResumeFrom() > 0 &&
      !GetHeaderValue("Accept-Encoding", callerCodings, m_RequestHeaders))
    request.m_RequestOnlyHeaders.insert(HeaderMap::value_type("Accept-Encoding", "identity"));

  request.m_Method = method;
  const int read = SendRequest(url, method, body, bodyLen);
  // Only a 2xx body is in the file; any other went to memory, and no byte of
  // it reached the file. Every way but a commit puts the file back.
  const int toFile = read && IsSuccess();
  int fileDone = 1;
  if (toFile) {
    fileDone = request.m_Target.Commit(m_BodyDecoder, request.m_BodyCodings, m_EarlierFile);
  } else {
    request.m_Target.Abandon();
  }
  if (!fileDone) request.m_ErrorCode = HTTP_ERR_FILE_OPERATION;
  // Only a body that went through the decoder can have failed to decode.
  if (!(read && fileDone) && !request.m_BodyCodings.empty())
    request.m_DecodeFailed = m_BodyDecoder->Failed();
  return EndExchange(read && fileDone, toFile ? nullptr : &response);
}
