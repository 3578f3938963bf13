/*
 * Reads the leading decimal digits of text into a number, with most as the largest value it
 * accepts.
 */
#include "engine/DecimalDigits.h"

size_t ReadDecimalDigits(const char* text, uint64_t most, uint64_t* value) {
  if (!text) return 0;
  uint64_t result = 0;
  size_t count = 0;
  for (; text[count] >= '0' && text[count] <= '9'; ++count) {
    const uint64_t digit = static_cast<uint64_t>(text[count] - '0');
    // Checked before multiplying, so nothing overflows: with most 255, result 25 and digit 6,
    // (255-6)/10 is 24, below 25, so 256 is refused.
    if (digit > most || result > (most - digit) / 10) return 0;
    result = result * 10 + digit;
  }
  if (count == 0) return 0;
  *value = result;
  return count;
}
