/*
 * Unit tests of CHttpClient as a bare object, with no network exchange. Each test sets member
 * state directly through m_Request and m_Connection, then checks the result of one call. The tests
 * cover the defaults of a fresh client, how GetBody picks a stream, how AddHeader treats repeated
 * names, the status range of IsSuccess, and which state Reset clears or keeps. They also check
 * that Close and the destructor release the socket, the TLS session and the output file.
 * FileIsFree tells the tests whether the client still holds a file open.
 */
#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/HttpClient.h"
#include "platform/FileSystem.h"
#include "platform/Socket.h"
#include "support/TempDir.h"
#include "support/TestBytes.h"

namespace {

// A do-nothing function, used only as a distinct pointer that Reset must leave in m_HeadCallback.
void HeadCallback(CHttpClient*, const char*, void*) {}

// 1 when nobody holds the file open under the exclusive share mode.
bool FileIsFree(const std::string& path) {
  // A failed exclusive open counts as the file being held. A successful probe is closed at once,
  // so the probe itself never holds the file for a later check.
  FileHandle probe = FileOpen(path.c_str(), FILE_OPEN_WRITE_EXISTING, FILE_SHARE_EXCLUSIVE);
  if (!probe) return false;
  FileClose(probe);
  return true;
}

// A fresh client has no socket, port 80, time-outs of 60000 each and method GET. Both streams own
// zero-filled blocks of 65536 bytes.
TEST(ClientObjectTest, FreshClientDefaults) {
  CHttpClient client;
  EXPECT_EQ(INVALID_SOCKET_HANDLE, client.m_Connection.m_Socket);
  EXPECT_EQ(80, client.m_Request->m_Port);
  EXPECT_EQ(60000u, client.m_SendTimeout);
  EXPECT_EQ(60000u, client.m_RecvTimeout);
  EXPECT_EQ(HTTP_ERR_NONE, client.m_Request->m_ErrorCode);
  EXPECT_EQ(HTTP_METHOD_GET, client.m_Request->m_Method);
  EXPECT_EQ(0, client.m_Request->m_UseTls);
  EXPECT_EQ(0, client.m_Request->m_StatusCode);
  EXPECT_EQ(0, client.m_Request->m_ContentLength);
  EXPECT_TRUE(client.m_Request->m_ResponseHead.empty());
  EXPECT_EQ(nullptr, client.m_Request->m_Target.Get());
  EXPECT_EQ(nullptr, client.m_Connection.m_Ssl);
  EXPECT_EQ(nullptr, client.m_HeadCallback);
  EXPECT_EQ(nullptr, client.m_CallbackParam);
  EXPECT_TRUE(client.m_RequestHeaders.empty());
  EXPECT_TRUE(client.m_Connection.m_Host.empty());
  EXPECT_EQ(0, client.m_Connection.m_Port);
  EXPECT_EQ(0, client.m_Request->m_ResponseClean);
  EXPECT_EQ(1, client.m_StreamsReady);

  // The length starts at 99, so the test can see GetBody overwrite it with 0 rather than leave it
  // untouched.
  unsigned int length = 99;
  const char* body = client.GetBody(&length);
  EXPECT_EQ(0u, length);
  // GetBody returns the raw stream's own block, not a copy. Because that block is zero-filled, an
  // empty body also reads as empty text.
  ASSERT_EQ(client.m_Request->m_RawStream.m_Data, body);
  EXPECT_EQ(65536u, client.m_Request->m_RawStream.m_Capacity);
  EXPECT_EQ(65536u, client.m_Request->m_DechunkedStream.m_Capacity);
  EXPECT_TRUE(AllZero(body, 65536));
}

// GetBody chooses by m_Chunked. At 0 it returns the raw stream with its chunk framing, all 15
// bytes. At 1 it returns the 5 dechunked bytes "hello".
TEST(ClientObjectTest, GetBodyPicksStreamByChunking) {
  CHttpClient client;
  unsigned int written = 0;
  client.m_Request->m_RawStream.Write("5\r\nhello\r\n0\r\n\r\n", 15, &written);
  client.m_Request->m_DechunkedStream.Write("hello", 5, &written);

  unsigned int length = 0;
  const char* body = client.GetBody(&length);
  EXPECT_EQ("5\r\nhello\r\n0\r\n\r\n", std::string(body, length));

  client.m_Request->m_Chunked = 1;
  body = client.GetBody(&length);
  EXPECT_EQ("hello", std::string(body, length));
}

// A body that fills the 65536-byte block exactly leaves no byte for a terminator. GetBody must
// still report all 65536 bytes, and the capacity must not have grown to make room.
TEST(ClientObjectTest, GetBodyOfExactlyFullBlockReportsWholeLength) {
  CHttpClient client;
  std::string bytes(65536, 'q');
  unsigned int written = 0;
  ASSERT_EQ(1, client.m_Request->m_RawStream.Write(bytes.data(), 65536, &written));
  ASSERT_EQ(65536u, client.m_Request->m_RawStream.m_Capacity);  // no room for a terminator
  unsigned int length = 0;
  const char* body = client.GetBody(&length);
  EXPECT_EQ(65536u, length);
  EXPECT_EQ(bytes, std::string(body, length));
}

// After the raw block is freed and nulled, GetBody must still return a non-null pointer to empty
// text with length 0. Callers can then use the result as a string without checking for null.
TEST(ClientObjectTest, GetBodyWithoutStreamBlockIsEmptyText) {
  CHttpClient client;
  // As after a failed allocation: no block, capacity 0.
  free(client.m_Request->m_RawStream.m_Data);
  client.m_Request->m_RawStream.m_Data = NULL;
  client.m_Request->m_RawStream.m_Capacity = 0;
  unsigned int length = 99;
  const char* body = client.GetBody(&length);
  ASSERT_NE(nullptr, body);
  EXPECT_EQ(0u, length);
  EXPECT_EQ('\0', body[0]);
}

// AddHeader matches names exactly, case included. The second "Accept" is dropped, so the value
// stays "a". The name "accept" is a separate entry, which makes 3 entries in all. An empty value
// is stored as given.
TEST(ClientObjectTest, AddHeaderKeepsFirstValueOfExactName) {
  CHttpClient client;
  client.AddHeader("Accept", "a");
  client.AddHeader("Accept", "b");
  client.AddHeader("accept", "b");
  client.AddHeader("X-Empty", "");
  ASSERT_EQ(3u, client.m_RequestHeaders.size());
  EXPECT_EQ("a", client.m_RequestHeaders["Accept"]);
  EXPECT_EQ("b", client.m_RequestHeaders["accept"]);
  EXPECT_EQ("", client.m_RequestHeaders["X-Empty"]);
}

// Success means a status from 200 to 299 inclusive. Statuses 199, 300, 0 and -200 all count as
// failures.
TEST(ClientObjectTest, IsSuccessOnlyFor2xx) {
  const struct {
    int status;
    int success;
  } cases[] = {{0, 0}, {199, 0}, {200, 1}, {204, 1}, {299, 1}, {300, 0}, {404, 0}, {-200, 0}};
  CHttpClient client;
  for (const auto& c : cases) {
    client.m_Request->m_StatusCode = c.status;
    EXPECT_EQ(c.success, client.IsSuccess()) << c.status;
  }
}

// Every response field is first given a non-default value, including an oversized raw stream and
// an open output file. The test then checks what Reset clears and what it keeps.
TEST(ClientObjectTest, ResetClearsResponseStateAndKeepsTheRest) {
  TempDir dir;
  const std::string file = dir.File("out.bin");
  CHttpClient client;
  SocketHandle socket = SocketCreateTcp();
  ASSERT_NE(INVALID_SOCKET_HANDLE, socket);
  client.m_Connection.m_Socket = socket;
  client.m_Connection.m_Host = "host";
  client.m_Connection.m_Port = 8080;
  client.AddHeader("X-Keep", "1");
  client.m_HeadCallback = HeadCallback;
  int param = 0;
  client.m_CallbackParam = &param;

  client.m_Request->m_UseTls = 1;
  client.m_Request->m_ErrorCode = HTTP_ERR_NETWORK;
  client.m_Request->m_Host = "host";
  client.m_Request->m_Path = "/p";
  client.m_Request->m_Port = 8080;
  client.m_Request->m_Method = HTTP_METHOD_POST;
  client.m_Request->m_StatusCode = 302;
  client.m_Request->m_ResponseVersion = "HTTP/1.1";
  client.m_Request->m_ReasonPhrase = "Found";
  client.m_Request->m_ContentLength = 12;
  client.m_Request->m_KeepAlive = client.m_Request->m_Chunked = 1;
  client.m_Request->SetContentEncoding("gzip");
  client.m_Request->m_Location = "/elsewhere";
  client.m_Request->m_ResponseClean = 1;
  client.m_Request->m_ResponseHead = "head";
  client.m_Request->m_ResponseHeaders["Server"] = "x";
  client.m_Request->m_RequestOnlyHeaders["Range"] = "bytes=5-";
  client.m_Request->m_Download.m_Target = &client.m_Request->m_Target;
  client.m_Request->m_Download.m_KeepOrigin = client.m_Request->m_Download.m_CallerRange = 1;
  client.m_Request->m_Sink = nullptr;
  client.m_Request->m_BodyCodings.push_back(CODING_GZIP);
  client.m_Request->m_DecodeFailed = 1;
  client.m_Request->m_Try.m_Reused = client.m_Request->m_Try.m_AnswerBegun = 1;
  client.m_Request->m_Try.m_PeerEnded = 1;
  client.m_Request->m_ChunkProgress.m_Phase = CHUNK_DONE;
  // 70000 bytes do not fit the 65536-byte block, so the raw stream must grow. The test later
  // expects a block of 98304 bytes, which is 1.5 × 65536.
  std::string big(70000, 'r');
  unsigned int written = 0;
  client.m_Request->m_RawStream.Write(big.data(), 70000, &written);
  client.m_Request->m_DechunkedStream.Write("abc", 3, &written);
  // An earlier file, opened for a download as the download opens it.
  TempDir::WriteFile(file, "earlier");
  // The file is opened as a download would open it, so FileIsFree is false before Reset. After
  // Reset the file must be free and still contain "earlier". That shows Reset closes the file
  // without truncating or removing it.
  ASSERT_EQ(1, client.m_Request->m_Target.Open(file.c_str()));
  ASSERT_NE(nullptr, client.m_Request->m_Target.Get());
  ASSERT_FALSE(FileIsFree(file));

  client.Reset();

  EXPECT_EQ(0, client.m_Request->m_UseTls);
  EXPECT_EQ(HTTP_ERR_NONE, client.m_Request->m_ErrorCode);
  EXPECT_TRUE(client.m_Request->m_Host.empty());
  EXPECT_TRUE(client.m_Request->m_Path.empty());
  EXPECT_EQ(80, client.m_Request->m_Port);
  EXPECT_EQ(HTTP_METHOD_GET, client.m_Request->m_Method);
  EXPECT_EQ(0, client.m_Request->m_StatusCode);
  EXPECT_TRUE(client.m_Request->m_ResponseVersion.empty());
  EXPECT_TRUE(client.m_Request->m_ReasonPhrase.empty());
  EXPECT_EQ(0, client.m_Request->m_ContentLength);
  EXPECT_EQ(0, client.m_Request->m_KeepAlive);
  EXPECT_EQ(0, client.m_Request->m_Chunked);
  EXPECT_TRUE(client.m_Request->m_ContentEncoding.empty());
  EXPECT_FALSE(client.GetContentCodings().Undoable());
  EXPECT_TRUE(client.m_Request->m_Location.empty());
  EXPECT_EQ(0, client.m_Request->m_ResponseClean);
  EXPECT_TRUE(client.m_Request->m_ResponseHead.empty());
  EXPECT_TRUE(client.m_Request->m_ResponseHeaders.empty());
  EXPECT_TRUE(client.m_Request->m_RequestOnlyHeaders.empty());
  EXPECT_EQ(nullptr, client.m_Request->m_Download.m_Target);
  EXPECT_EQ(0, client.m_Request->m_Download.m_KeepOrigin);
  EXPECT_EQ(0, client.m_Request->m_Download.m_CallerRange);
  // Reset installs a sink even though m_Sink was null before. That sink sends the body to memory,
  // not to a file.
  ASSERT_NE(nullptr, client.m_Request->m_Sink);
  EXPECT_EQ(0, client.m_Request->m_Sink->ToFile());  // a body goes to memory
  EXPECT_TRUE(client.m_Request->m_BodyCodings.empty());
  EXPECT_EQ(0, client.m_Request->m_DecodeFailed);
  EXPECT_EQ(0, client.m_Request->m_Try.m_Reused + client.m_Request->m_Try.m_AnswerBegun +
                   client.m_Request->m_Try.m_PeerEnded);
  EXPECT_EQ(CHUNK_SIZE_LINE, client.m_Request->m_ChunkProgress.m_Phase);
  EXPECT_EQ(0u, client.m_Request->m_RawStream.m_Length);
  // Reset empties the raw stream but keeps the grown 98304-byte block, zero-filled, instead of
  // shrinking it back to 65536.
  EXPECT_EQ(98304u, client.m_Request->m_RawStream.m_Capacity);  // the grown block stays
  EXPECT_TRUE(AllZero(client.m_Request->m_RawStream.m_Data, client.m_Request->m_RawStream.m_Capacity));
  EXPECT_EQ(0u, client.m_Request->m_DechunkedStream.m_Length);
  EXPECT_TRUE(AllZero(client.m_Request->m_DechunkedStream.m_Data, 65536));
  EXPECT_EQ(nullptr, client.m_Request->m_Target.Get());
  EXPECT_TRUE(FileIsFree(file));
  EXPECT_EQ("earlier", TempDir::ReadFile(file));

  // Kept: the connection, request headers, time-outs and callbacks.
  EXPECT_EQ(socket, client.m_Connection.m_Socket);
  EXPECT_EQ("host", client.m_Connection.m_Host);
  EXPECT_EQ(8080, client.m_Connection.m_Port);
  EXPECT_EQ("1", client.m_RequestHeaders["X-Keep"]);
  EXPECT_EQ(60000u, client.m_SendTimeout);
  EXPECT_EQ(HeadCallback, client.m_HeadCallback);
  EXPECT_EQ(&param, client.m_CallbackParam);
}

// Close on a client with nothing open must change nothing. Later, Close is called again after a
// real close, to show that repeated calls are harmless.
TEST(ClientObjectTest, CloseEndsConnectionAndForgetsItsTarget) {
  CHttpClient client;
  client.Close();  // nothing open: nothing happens
  EXPECT_EQ(INVALID_SOCKET_HANDLE, client.m_Connection.m_Socket);
  EXPECT_EQ(nullptr, client.m_Connection.m_Ssl);

  client.m_Connection.m_Socket = SocketCreateTcp();
  ASSERT_NE(INVALID_SOCKET_HANDLE, client.m_Connection.m_Socket);
  client.m_Connection.m_Host = "host";
  client.m_Connection.m_Port = 443;
  client.m_Connection.m_Tls = 1;
  client.m_Request->m_Host = "host";
  // A real SSL object bound to the socket lets the test check that Close releases the TLS session
  // and sets m_Ssl to null. The context is freed only after Close has run.
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  ASSERT_NE(nullptr, context);
  client.m_Connection.m_Ssl = SSL_new(context);
  ASSERT_NE(nullptr, client.m_Connection.m_Ssl);
  SSL_set_fd(client.m_Connection.m_Ssl, client.m_Connection.m_Socket);
  client.Close();
  SSL_CTX_free(context);
  EXPECT_EQ(nullptr, client.m_Connection.m_Ssl);
  EXPECT_EQ(INVALID_SOCKET_HANDLE, client.m_Connection.m_Socket);
  EXPECT_TRUE(client.m_Connection.m_Host.empty());
  EXPECT_EQ(0, client.m_Connection.m_Port);
  EXPECT_EQ(0, client.m_Connection.m_Tls);
  // Close resets only the connection fields. The request's host stays, because clearing request
  // state is left to Reset.
  EXPECT_EQ("host", client.m_Request->m_Host);  // response state is Reset's business
  client.Close();
  EXPECT_EQ(INVALID_SOCKET_HANDLE, client.m_Connection.m_Socket);
}

// Deleting a client that has an open file and a socket must close the file, so FileIsFree turns
// true, and the file's contents must stay "earlier".
TEST(ClientObjectTest, DestructorClosesOutputFile) {
  TempDir dir;
  const std::string file = dir.File("out.bin");
  CHttpClient* client = new CHttpClient();
  TempDir::WriteFile(file, "earlier");
  ASSERT_EQ(1, client->m_Request->m_Target.Open(file.c_str()));
  ASSERT_NE(nullptr, client->m_Request->m_Target.Get());
  client->m_Connection.m_Socket = SocketCreateTcp();
  ASSERT_FALSE(FileIsFree(file));
  delete client;
  EXPECT_TRUE(FileIsFree(file));
  EXPECT_EQ("earlier", TempDir::ReadFile(file));
}

}  // namespace
