// Reading a number written in decimal digits and nothing else: no blanks,
// no sign, no base prefix. The wire's numbers (a status code, a length, a
// range position) and a URL's port are read with it; the command line's
// numbers, which take blanks and a sign, are read by AtoiSaturating.
#ifndef ZELVORA_ENGINE_DECIMALDIGITS_H
#define ZELVORA_ENGINE_DECIMALDIGITS_H

#include <cstddef>
#include <cstdint>

// Reads the run of digits "0" to "9" at the front of text (leading zeros
// allowed) and returns how many characters it took, with *value set. 0, with
// *value untouched, when text does not start with a digit or the run names
// more than most: a number too large never wraps into a small one. What
// follows the run is the caller's to judge.
size_t ReadDecimalDigits(const char* text, uint64_t most, uint64_t* value);

#endif
