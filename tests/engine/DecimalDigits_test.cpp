// The one reader of numbers written in digits alone: where it stops, and the
// bound a value may not pass.
#include "engine/DecimalDigits.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(ReadDecimalDigitsTest, ReadsTheLeadingDigitsWithinTheBound) {
  const uint64_t k63 = INT64_MAX;
  const struct {
    const char* text;
    uint64_t most;
    size_t taken;  // 0: refused, the value untouched
    uint64_t value;
  } cases[] = {
      {"0", k63, 1, 0},
      {"00080", 65535, 5, 80},
      {"12x", k63, 2, 12},  // what follows is the caller's to judge
      {"7 ", k63, 1, 7},
      {"", k63, 0, 0},
      {"+5", k63, 0, 0},
      {"-5", k63, 0, 0},
      {" 5", k63, 0, 0},
      {"x5", k63, 0, 0},
      // The bound itself passes, one more does not, however it is written.
      {"65535", 65535, 5, 65535},
      {"65536", 65535, 0, 0},
      {"0065536", 65535, 0, 0},
      {"9223372036854775807", k63, 19, INT64_MAX},
      {"9223372036854775808", k63, 0, 0},
      {"18446744073709551615", UINT64_MAX, 20, UINT64_MAX},
      // Past 64 bits: no wrap into a small value.
      {"18446744073709551616", UINT64_MAX, 0, 0},
      {"99999999999999999999999", UINT64_MAX, 0, 0},
      {"0", 0, 1, 0},
      {"1", 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    uint64_t value = 4242;
    EXPECT_EQ(c.taken, ReadDecimalDigits(c.text, c.most, &value));
    EXPECT_EQ(c.taken ? c.value : 4242u, value);
  }
  uint64_t value = 4242;
  EXPECT_EQ(0u, ReadDecimalDigits(nullptr, k63, &value));
  EXPECT_EQ(4242u, value);
}

}  // namespace
