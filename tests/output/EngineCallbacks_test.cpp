/*
 * Checks the callbacks the engine calls while a request runs. OnResponseHead prints the answer's
 * head, OnResponseData streams body bytes to the console, and OnProgress writes a text built by
 * FormatProgressText. What each one prints depends on the run plan MakeRunPlan derives from the
 * options, so every case sets its options first and then rebuilds m_Plan. g_ConsoleInfo is global
 * state shared by all the tests, which is why the fixture clears its saved flag before each one.
 */
#include "frontend/EngineCallbacks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/HttpClient.h"
#include "frontend/ImpBroxCmd.h"
#include "support/StdioCapture.h"

namespace {

const char kHead[] = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n\r\n";

class CallbackTest : public ::testing::Test {
 protected:
  void SetUp() override { g_ConsoleInfo.m_Saved = 0; }
  CHttpClient m_Client;
  CImpBroxCmd m_Cmd;
};

// A single batch URL is enough to keep the head off the console, even with -progress on.
TEST_F(CallbackTest, BatchRunsPrintNoHeads) {
  m_Cmd.m_BatchUrls.push_back("http://h/1");
  m_Cmd.m_Progress = 1;
  m_Cmd.m_Plan = MakeRunPlan(m_Cmd);
  CapturedStdio got = RunWithStdio([&] { OnResponseHead(&m_Client, kHead, &m_Cmd); });
  EXPECT_EQ("", got.m_Output);
}

TEST_F(CallbackTest, HeadPrinting) {
  // Only an upload under -progress puts a line break before the head, closing the progress line
  // already on the console.
  const struct {
    const char* m_Label;
    int m_Progress;
    int m_Upload;
    std::string m_Expected;
  } cases[] = {
      {"plain", 0, 0, kHead},
      {"progress", 1, 0, kHead},
      {"upload without progress", 0, 1, kHead},
      {"upload with progress ends the progress line", 1, 1, std::string("\r\n") + kHead},
  };
  for (const auto& c : cases) {
    CImpBroxCmd cmd;
    cmd.m_Progress = c.m_Progress;
    cmd.m_Upload = c.m_Upload;
    cmd.m_Plan = MakeRunPlan(cmd);
    CapturedStdio got = RunWithStdio([&] { OnResponseHead(&m_Client, kHead, &cmd); });
    EXPECT_EQ(c.m_Expected, got.m_Output) << c.m_Label;
  }
}

TEST_F(CallbackTest, DataIsStreamedOnlyUnderOriginToTheConsole) {
  // The eight bytes reach the console only under -origin, when output goes to no file and the run
  // is not a batch. With a step of 4 they come out as two pieces of 4, each behind its own banner.
  const struct {
    const char* m_Label;
    int m_Origin;
    int m_OutputToFile;
    bool m_Batch;
    int m_Step;
    std::string m_Expected;
  } cases[] = {
      {"origin to the console", 1, 0, false, 0, "5\r\nhello"},
      {"origin paged", 1, 0, false, 1,
       "\r\n====================\r\npress any key continue (4) .....\r\n====================\r\n"
       "5\r\nh"
       "\r\n====================\r\npress any key continue (4) .....\r\n====================\r\n"
       "ello"},
      {"origin to a file", 1, 1, false, 0, ""},
      {"origin in a batch", 1, 0, true, 0, ""},
      {"no origin", 0, 0, false, 0, ""},
  };
  for (const auto& c : cases) {
    CImpBroxCmd cmd;
    cmd.m_Origin = c.m_Origin;
    cmd.m_OutputToFile = c.m_OutputToFile;
    cmd.m_Step = c.m_Step;
    cmd.m_StepSize = 4;
    if (c.m_Batch) cmd.m_BatchUrls.push_back("http://h/1");
    cmd.m_Plan = MakeRunPlan(cmd);
    CapturedStdio got = RunWithStdio([&] { OnResponseData(&m_Client, "5\r\nhello", 8, &cmd); });
    EXPECT_EQ(c.m_Expected, got.m_Output) << c.m_Label;
  }
}

TEST(ProgressText, Formats) {
  // Percentages carry two decimals, so 1 of 3 gives 33.33%. A chunked body shows a byte count
  // whatever total is passed, and a plain body with a total of 0 falls back to a byte count. The
  // largest 64-bit count prints in full.
  const struct {
    int m_Chunked;
    uint64_t m_Total;
    uint64_t m_Done;
    const char* m_Expected;
  } cases[] = {
      {0, 1000, 400, "40.00%"},
      {0, 1000, 1000, "100.00%"},
      {0, 3, 1, "33.33%"},
      {0, 1000, 0, "0.00%"},
      {1, 0, 8192, "chunked bytes 8192 "},
      {1, 5000, 10, "chunked bytes 10 "},
      {1, 0, UINT64_MAX, "chunked bytes 18446744073709551615 "},
      // No length announced for a body that is not chunked.
      {0, 0, 0, "bytes 0 "},
      {0, 0, 1234, "bytes 1234 "},
  };
  for (const auto& c : cases) {
    char text[64];
    FormatProgressText(text, sizeof(text), c.m_Chunked, c.m_Total, c.m_Done);
    EXPECT_STREQ(c.m_Expected, text);
  }
}

struct ProgressCase {
  const char* m_Label;
  int m_OutputToFile;
  int m_Upload;
  int m_Progress;
  int m_Chunked;
  uint64_t m_Total;
  std::vector<uint64_t> m_Done;
  std::string m_Expected;
};

// Progress is written only under -progress, and only when the body goes to a file or an upload is
// sent. With stdout captured, the texts follow one another with no separators, and m_Saved is
// expected to stay 0 after SaveConsolePosition.
TEST_F(CallbackTest, ProgressTextsFollowOneAnotherOffATerminal) {
  const ProgressCase cases[] = {
      {"download", 1, 0, 1, 0, 1000, {400, 800, 1000}, "40.00%80.00%100.00%"},
      {"upload", 0, 1, 1, 0, 200, {100, 200}, "50.00%100.00%"},
      {"chunked", 1, 0, 1, 1, 0, {8192, 16384}, "chunked bytes 8192 chunked bytes 16384 "},
      {"no length", 1, 0, 1, 0, 0, {7}, "bytes 7 "},
      {"without -progress", 1, 0, 0, 0, 1000, {400}, ""},
      {"progress without a file", 0, 0, 1, 0, 1000, {400}, ""},
  };
  for (const ProgressCase& c : cases) {
    CImpBroxCmd cmd;
    cmd.m_OutputToFile = c.m_OutputToFile;
    cmd.m_Upload = c.m_Upload;
    cmd.m_Progress = c.m_Progress;
    cmd.m_Plan = MakeRunPlan(cmd);
    m_Client.m_Request->m_Chunked = c.m_Chunked;
    CapturedStdio got = RunWithStdio([&] {
      SaveConsolePosition();
      for (uint64_t done : c.m_Done) OnProgress(&m_Client, c.m_Total, done, &cmd);
    });
    EXPECT_EQ(c.m_Expected, got.m_Output) << c.m_Label;
    EXPECT_EQ(0, g_ConsoleInfo.m_Saved) << c.m_Label;
  }
}

// In a pipe the head and the progress text are written back to back, with 5 of 10 giving 50.00%.
TEST_F(CallbackTest, HeadUnderProgressInAPipeWritesNoEscapes) {
  m_Cmd.m_OutputToFile = 1;
  m_Cmd.m_Progress = 1;
  m_Cmd.m_Plan = MakeRunPlan(m_Cmd);
  CapturedStdio got = RunWithStdio([&] {
    OnResponseHead(&m_Client, kHead, &m_Cmd);
    OnProgress(&m_Client, 10, 5, &m_Cmd);
  });
  EXPECT_EQ(std::string(kHead) + "50.00%", got.m_Output);
}

}  // namespace
