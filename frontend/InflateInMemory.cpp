/*
 * Decodes a whole body held in memory through a decoder that has already begun it. Each decoded
 * piece is appended to a string capped at UINT32_MAX bytes.
 */
#include "frontend/InflateInMemory.h"

#include <cstdint>
#include <new>

#include "engine/BodyDecoder.h"

namespace {

int AppendToString(void* param, const char* data, size_t length) {
  std::string& out = *static_cast<std::string*>(param);
  // The console pages a body by a 32-bit count.
  if (length > UINT32_MAX - out.size()) return 0;
  try {
    out.append(data, length);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return 1;
}

}  // namespace

int DecodeBody(CBodyDecoder& decoder, const char* data, unsigned int length,
               std::string* decoded) {
  if (decoded == NULL || data == NULL || length == 0) return 0;
  // The result is built in a local string and swapped in only after both Decode and End succeed,
  // so *decoded stays untouched on any failure.
  std::string out;
  if (!decoder.Decode(data, length, AppendToString, &out) || !decoder.End()) return 0;
  decoded->swap(out);
  return 1;
}
