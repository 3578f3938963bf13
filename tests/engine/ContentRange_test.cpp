// What part of the resource a 206 answer's Content-Range names.
#include "engine/ContentRange.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The value is read whole, or not at all.
TEST(DownloadPiecesTest, ContentRangeReadWhole) {
  const uint64_t kMax = UINT64_MAX;
  struct Case {
    const char* text;
    int ok;
    uint64_t first, last, total;
    int totalKnown;
  } cases[] = {
      {"bytes 1000-1999/2000", 1, 1000, 1999, 2000, 1},
      {"BYTES 0-0/1", 1, 0, 0, 1, 1},
      {"  bytes   5-9/*", 1, 5, 9, 0, 0},
      {"bytes 3-4/5 \t", 1, 3, 4, 5, 1},
      {"bytes 0-18446744073709551614/18446744073709551615", 1, 0, kMax - 1, kMax, 1},
      {"bytes 0-18446744073709551614/*", 1, 0, kMax - 1, 0, 0},
      // No last byte or no total.
      {"bytes 3-", 0, 0, 0, 0, 0},
      {"bytes 3-7", 0, 0, 0, 0, 0},
      {"bytes 3-7/", 0, 0, 0, 0, 0},
      {"bytes 0-/3", 0, 0, 0, 0, 0},
      // Something after the total.
      {"bytes 3-7/8garbage", 0, 0, 0, 0, 0},
      {"bytes 3-7/8 9", 0, 0, 0, 0, 0},
      {"bytes 3-7/*x", 0, 0, 0, 0, 0},
      // Positions that name no bytes of the resource.
      {"bytes 3-2/10", 0, 0, 0, 0, 0},
      {"bytes 3-99/50", 0, 0, 0, 0, 0},
      {"bytes 0-5/5", 0, 0, 0, 0, 0},
      {"bytes 0-18446744073709551615/18446744073709551615", 0, 0, 0, 0, 0},
      {"bytes 0-2/2", 0, 0, 0, 0, 0},
      {"bytes 0-18446744073709551615/0", 0, 0, 0, 0, 0},
      // A last byte no 64-bit length of a resource reaches.
      {"bytes 0-18446744073709551615/*", 0, 0, 0, 0, 0},
      {"bytes 5-18446744073709551615/*", 0, 0, 0, 0, 0},
      {"bytes 18446744073709551616-1/2", 0, 0, 0, 0, 0},
      // Not a byte range of one part.
      {"bytes */2000", 0, 0, 0, 0, 0},
      {"bytes=5-9/10", 0, 0, 0, 0, 0},
      {"items 5-9/10", 0, 0, 0, 0, 0},
      {"bytes -5-9/10", 0, 0, 0, 0, 0},
      {"bytes 5", 0, 0, 0, 0, 0},
      {"", 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ContentRange range;
    range.m_First = 12345;
    EXPECT_EQ(c.ok, ParseContentRange(c.text, &range));
    if (c.ok) {
      EXPECT_EQ(c.first, range.m_First);
      EXPECT_EQ(c.last, range.m_Last);
      EXPECT_EQ(c.total, range.m_Total);
      EXPECT_EQ(c.totalKnown, range.m_TotalKnown);
    } else {
      EXPECT_EQ(12345u, range.m_First);
    }
  }
}

// How many body bytes a part holds, and whether it runs to the end.
TEST(DownloadPiecesTest, ContentRangeLengthAndEnd) {
  const struct {
    const char* text;
    uint64_t length;
    int reachesEnd;
  } cases[] = {
      {"bytes 3-4/5", 2, 1},
      {"bytes 100-109/1040", 10, 0},
      {"bytes 0-99/*", 100, 1},
      {"bytes 7-7/8", 1, 1},
      {"bytes 0-18446744073709551614/*", UINT64_MAX, 1},
      // Whole from byte 0, one that starts later, and one that stops short.
      {"bytes 0-19999/20000", 20000, 1},
      {" bytes 0-2/* ", 3, 1},
      {"bytes 1000-19999/20000", 19000, 1},
      {"bytes 0-999/20000", 1000, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ContentRange range;
    ASSERT_EQ(1, ParseContentRange(c.text, &range));
    EXPECT_EQ(c.length, ContentRangeLength(range));
    EXPECT_EQ(c.reachesEnd, ContentRangeReachesEnd(range));
  }
}

}  // namespace
