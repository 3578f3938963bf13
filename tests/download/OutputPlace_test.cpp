// The one look at an output path: what the rules about links and outlets
// read. Each kind of thing that can stand at the path, links to each of them
// and a link to nothing, in one fixture directory.
#include "engine/OutputPlace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/TempDir.h"

namespace {

TEST(OutputPlace, TellsLinksOutletsAndOwnFiles) {
  TempDir dir;
  TempDir::WriteFile(dir.File("file"), "x");
  ASSERT_EQ(0, mkdir(dir.File("folder").c_str(), 0700));
  ASSERT_EQ(0, mkfifo(dir.File("fifo").c_str(), 0600));
  const struct {
    const char* name;
    const char* target;  // the link's target, or NULL for no link
  } fixtures[] = {
      {"to-file", "file"}, {"to-folder", "folder"}, {"to-fifo", "fifo"},
      {"to-device", "/dev/null"}, {"to-nothing", "missing"},
  };
  for (const auto& f : fixtures) {
    const std::string target = f.target[0] == '/' ? f.target : dir.File(f.target);
    ASSERT_EQ(0, symlink(target.c_str(), dir.File(f.name).c_str())) << f.name;
  }
  const struct {
    std::string path;
    int link, taken, ownRegular, outlet;
  } cases[] = {
      {dir.File("missing"), 0, 0, 0, 0},    {dir.File("file"), 0, 1, 1, 0},
      {dir.File("folder"), 0, 1, 0, 0},     {dir.File("fifo"), 0, 1, 0, 1},
      {"/dev/null", 0, 1, 0, 1},            {dir.File("to-file"), 1, 1, 0, 0},
      {dir.File("to-folder"), 1, 1, 0, 0},  {dir.File("to-fifo"), 1, 1, 0, 1},
      {dir.File("to-device"), 1, 1, 0, 1},  {dir.File("to-nothing"), 1, 1, 0, 0},
      {"", 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const OutputPlace place = LookAtOutputPath(c.path.c_str());
    EXPECT_EQ(c.link, place.m_Link) << c.path;
    EXPECT_EQ(c.taken, place.Taken()) << c.path;
    EXPECT_EQ(c.ownRegular, place.OwnRegularFile()) << c.path;
    EXPECT_EQ(c.outlet, place.LeadsToOutlet()) << c.path;
  }
}

}  // namespace
