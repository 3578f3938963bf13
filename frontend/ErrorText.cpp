/*
 * Maps numeric error codes to the fixed message texts printed for them. Codes with no text of
 * their own, and any code outside 1 to 17, share the unknown-failure text.
 */
#include "frontend/ErrorText.h"

namespace {

// The texts keep their exact wording, slips and all: scripts match them.
const char* const kUnknownFailure = "Unknown failed: maybe system error";

// Indexed by code - 1; codes 1 to 17.
const char* const kErrorTexts[17] = {
    "URL format error",              // 1
    "Can't connect remote host",     // 2
    "Remote host disconnected",      // 3
    "Network failed",                // 4
    kUnknownFailure,                 // 5
    "Response format error",         // 6
    "Response body size too large",  // 7
    "Chunk size too large",          // 8
    kUnknownFailure,                 // 9
    "SSL session failed",            // 10
    kUnknownFailure,                 // 11
    kUnknownFailure,                 // 12
    kUnknownFailure,                 // 13
    kUnknownFailure,                 // 14
    "File operation failed",         // 15
    "Response gave no body length",  // 16
    "Server sent the part in a coded form",  // 17
};

}  // namespace

const char* GetErrorText(int code) {
  // For example, code 10 reads kErrorTexts[9], "SSL session failed". Zero, negative codes and
  // codes of 18 or more never index the table.
  if (code >= 1 && code <= 17) return kErrorTexts[code - 1];
  return kUnknownFailure;
}
