// Preparing the output file of a single download: which run may write a
// path, decided before any request and before anything is moved.
#include "frontend/OutputBackup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/EarlierFile.h"
#include "frontend/ImpBroxCmd.h"
#include "support/TempDir.h"

namespace {

// One run's side of PrepareOutputFile: its options and its keeper, alive as
// long as the run would be (a keeper holds its locks until it goes).
struct CPreparedRun {
  CImpBroxCmd m_Cmd;
  CEarlierFile m_Earlier;
  std::string m_Path;
  OutputPrepared Prepare(const std::string& path, int append) {
    m_Cmd.m_OutputToFile = 1;
    m_Cmd.m_OutputPath = path;
    m_Cmd.m_Append = append;
    m_Cmd.m_Plan = MakeRunPlan(m_Cmd);
    return PrepareOutputFile(m_Cmd, m_Path, m_Earlier);
  }
};

// Two runs on one path, one after the other as their starts may fall: the
// first that prepared holds the path, and the second is refused before it
// looks any further, whatever their modes. A run under -append holds its
// file from the moment it prepares, so no run can put it aside under it.
TEST(OutputBackup, FirstRunToPrepareHoldsThePath) {
  const struct {
    const char* name;
    int firstAppends, secondAppends;
  } cases[] = {
      {"-append, then a plain run", 1, 0},
      {"-append twice", 1, 1},
      {"a plain run, then -append", 0, 1},
      {"two plain runs", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("out.bin");
    TempDir::WriteFile(path, "abc");
    CPreparedRun first;
    ASSERT_EQ(OUTPUT_READY, first.Prepare(path, c.firstAppends));
    CPreparedRun second;
    EXPECT_EQ(OUTPUT_IN_USE, second.Prepare(path, c.secondAppends));
    // The earlier file is where the first run left it, untouched.
    const std::string at = c.firstAppends ? path : CEarlierFile::AsideName(path);
    EXPECT_EQ("abc", TempDir::ReadFile(at));
    EXPECT_EQ(std::vector<std::string>{c.firstAppends ? "out.bin" : "out.bin_zelvor.bk"},
              dir.Names());
  }
}

// What may not be written, whoever asks: a path another run holds, one
// whose earlier file another run keeps aside, and one whose earlier file a
// run that did not finish left aside.
TEST(OutputBackup, NameHeldOrLeftAsideIsNotToBeWritten) {
  TempDir dir;
  const std::string free = dir.File("free");
  EXPECT_EQ(OUTPUT_READY, CheckOutputName(free));
  TempDir::WriteFile(dir.File("left_zelvor.bk"), "only copy");
  EXPECT_EQ(OUTPUT_BACKUP_FOUND, CheckOutputName(dir.File("left")));
  TempDir::WriteFile(dir.File("held"), "abc");
  CPreparedRun holder;
  ASSERT_EQ(OUTPUT_READY, holder.Prepare(dir.File("held"), 0));
  EXPECT_EQ(OUTPUT_IN_USE, CheckOutputName(dir.File("held")));
  TempDir::WriteFile(dir.File("resumed"), "abc");
  CPreparedRun resumer;
  ASSERT_EQ(OUTPUT_READY, resumer.Prepare(dir.File("resumed"), 1));
  EXPECT_EQ(OUTPUT_IN_USE, CheckOutputName(dir.File("resumed")));
}

}  // namespace
