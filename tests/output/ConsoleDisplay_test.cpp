/*
 * Checks how bodies reach the console. OutputStepByStep splits a body into pieces, and each piece
 * is preceded by a banner and a wait for one key. OutputResponseBody picks the raw or the
 * de-chunked stream. It then undoes a gzip coding through the CDownloadDecoder the client holds,
 * unless -compress keeps the coding, and passes the result to the same paging. Every case runs
 * under RunWithStdio, which feeds it scripted keys and collects both stdout and the keys left
 * unread.
 */
#include "frontend/ConsoleDisplay.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/HttpClient.h"
#include "frontend/DownloadDecoder.h"
#include "frontend/ImpBroxCmd.h"
#include "support/BodyCoding.h"
#include "support/StdioCapture.h"
#include "support/TestBytes.h"

namespace {

// Rebuilds the pause banner, where piece is the size of the piece printed after it: 2500 bytes in
// steps of 1024 give banners of 1024, 1024 and 452.
std::string Banner(unsigned int piece) {
  return "\r\n====================\r\npress any key continue (" + std::to_string(piece) +
         ") .....\r\n====================\r\n";
}

TEST(Paging, PiecesBannersAndWaits) {
  const std::string body = Pattern(2500);
  // Each case gives the exact output and how many of the scripted keys its pauses use up. The last
  // piece is whatever remains. An empty body prints no banner and waits for no key, even with a
  // step set.
  const struct {
    const char* m_Label;
    std::string m_Body;
    int m_Step;
    unsigned short m_StepSize;
    std::string m_Expected;
    size_t m_KeysRead;
  } cases[] = {
      {"2500 bytes paged by 1024", body, 1, 1024,
       Banner(1024) + body.substr(0, 1024) + Banner(1024) + body.substr(1024, 1024) + Banner(452) +
           body.substr(2048),
       3},
      {"2500 bytes without step", body, 0, 1024, body, 0},
      {"exactly one step", body.substr(0, 1024), 1, 1024, Banner(1024) + body.substr(0, 1024), 1},
      {"one byte steps", "xyz", 1, 1, Banner(1) + "x" + Banner(1) + "y" + Banner(1) + "z", 3},
      {"largest step", body, 1, 65535, Banner(2500) + body, 1},
      {"empty body with step", "", 1, 1024, "", 0},
      {"empty body without step", "", 0, 1024, "", 0},
  };
  const std::string keys = "12345";
  for (const auto& c : cases) {
    CapturedStdio got = RunWithStdio(
        [&] {
          OutputStepByStep((unsigned int)c.m_Body.size(), c.m_Body.data(), c.m_Step, c.m_StepSize);
        },
        keys);
    EXPECT_EQ(c.m_Expected, got.m_Output) << c.m_Label;
    // One key is read per pause, and none without paging.
    EXPECT_EQ(keys.substr(c.m_KeysRead), got.m_Leftover) << c.m_Label;
  }
}

TEST(Paging, RunsThroughAtTheEndOfInput) {
  const std::string body = Pattern(2500);
  // No keys are scripted here, so every wait meets the end of input, yet the paging still runs
  // through to the last piece.
  CapturedStdio got = RunWithStdio([&] { OutputStepByStep(2500, body.data(), 1, 1024); });
  EXPECT_EQ(Banner(1024) + body.substr(0, 1024) + Banner(1024) + body.substr(1024, 1024) +
                Banner(452) + body.substr(2048),
            got.m_Output);
}

// The body must appear between the printf text on either side, in the order of the calls.
TEST(Paging, KeepsOrderWithPrintf) {
  CapturedStdio got = RunWithStdio([] {
    printf("before ");
    OutputStepByStep(3, "abc", 0, 2);
    printf(" after");
  });
  EXPECT_EQ("before abc after", got.m_Output);
}

struct BodyCase {
  const char* m_Label;
  const char* m_Encoding;
  int m_Compress;
  int m_Chunked;
  std::string m_Raw;        // the bytes after the head
  std::string m_Dechunked;  // the body without its chunk framing
  std::string m_Expected;
};

TEST(ResponseBody, ShowsTheDecodedOrRawBody) {
  const std::string plain = Pattern(1500);
  const std::string packed = Gzip(plain);
  const BodyCase cases[] = {
      {"plain body", "", 0, 0, "hello", "", "hello"},
      {"gzip decoded", "gzip", 0, 0, packed, "", plain},
      {"gzip in capitals", "GZip", 0, 0, packed, "", plain},
      {"gzip kept under -compress", "gzip", 1, 0, packed, "", packed},
      {"broken gzip shows nothing", "gzip", 0, 0, packed.substr(0, 20), "", ""},
      {"other coding shown as it came", "br", 0, 0, "brbytes", "", "brbytes"},
      {"chunked shows the de-chunked body", "", 0, 1, "5\r\nhello\r\n0\r\n\r\n", "hello", "hello"},
      {"chunked gzip", "gzip", 0, 1, "framed", packed, plain},
      {"body with zero bytes", "", 0, 0, std::string("a\0b", 3), "", std::string("a\0b", 3)},
      {"empty body", "", 0, 0, "", "", ""},
  };
  for (const BodyCase& c : cases) {
    CHttpClient client;
    // The raw bytes and the de-chunked bytes are stored separately, and m_Chunked picks which one
    // is shown. In the chunked gzip case the raw bytes are only a marker, and the shown text comes
    // from the de-chunked stream.
    client.m_Request->m_RawStream.Write(c.m_Raw.data(), (unsigned int)c.m_Raw.size(), NULL);
    client.m_Request->m_DechunkedStream.Write(c.m_Dechunked.data(), (unsigned int)c.m_Dechunked.size(), NULL);
    client.m_Request->m_Chunked = c.m_Chunked;
    CImpBroxCmd cmd;
    // The decoder main gives the client: the one downloads go through.
    CDownloadDecoder decoder(cmd);
    client.m_BodyDecoder = &decoder;
    client.m_Request->SetContentEncoding(c.m_Encoding);
    cmd.m_Compress = c.m_Compress;
    // The plan is derived from the options, so it is rebuilt after m_Compress is set; a step of 0
    // turns paging off.
    cmd.m_Plan = MakeRunPlan(cmd);
    cmd.m_Step = 0;
    CapturedStdio got = RunWithStdio([&] { OutputResponseBody(client, cmd); });
    EXPECT_EQ(c.m_Expected, got.m_Output) << c.m_Label;
  }
}

// With a step of 1024 the banners count the 1500 decoded bytes, 1024 and then 476, not the fewer
// gzip bytes that arrived.
TEST(ResponseBody, BannerCountsDecodedBytes) {
  const std::string plain = Pattern(1500);
  CHttpClient client;
  const std::string packed = Gzip(plain);
  client.m_Request->m_RawStream.Write(packed.data(), (unsigned int)packed.size(), NULL);
  CImpBroxCmd cmd;
  CDownloadDecoder decoder(cmd);
  client.m_BodyDecoder = &decoder;
  client.m_Request->SetContentEncoding("gzip");
  cmd.m_Step = 1;
  cmd.m_StepSize = 1024;
  CapturedStdio got = RunWithStdio([&] { OutputResponseBody(client, cmd); });
  EXPECT_EQ(Banner(1024) + plain.substr(0, 1024) + Banner(476) + plain.substr(1024), got.m_Output);
}

}  // namespace
