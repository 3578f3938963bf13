// Decoding a whole response body held in memory (the console's bodies)
// through the front end's one decoder of coded bodies (DownloadDecoder.h),
// the chain that decodes a download on its way to its file.
#ifndef ZELVORA_FRONTEND_INFLATEINMEMORY_H
#define ZELVORA_FRONTEND_INFLATEINMEMORY_H

#include <string>

class CBodyDecoder;

// Decodes data, a whole body whose decoder has begun it (its Begin said 1
// for the answer's codings), into *decoded: 1 with the body there (at most
// 4 GiB - 1 bytes); 0 with *decoded left untouched (no body, damaged or
// cut-short data, bytes past the end of a stream, no memory, or a longer
// result).
int DecodeBody(CBodyDecoder& decoder, const char* data, unsigned int length,
               std::string* decoded);

#endif
