#include "engine/RequestState.h"

namespace {

// The stream the body collects in: a body by length behind its first bytes,
// which came with the head, a chunked one in m_DechunkedStream.
class CMemorySink : public CBodySink {
 public:
  CMemorySink(CMemStream& body, HttpError* error) : m_Body(body), m_Error(error) {}
  int Received(const char*, unsigned int) override { return 1; }
  int Store(const char* data, unsigned int length) override {
    return KeepInMemory(m_Body, data, length, m_Error);
  }
  // They wait where the body collects.
  int StoreFirst(const char*, unsigned int) override { return 1; }
  int End(int read) override { return read; }
  int ToFile() const override { return 0; }

 private:
  CMemStream& m_Body;
  HttpError* m_Error;
};

}  // namespace

std::unique_ptr<CBodySink> BodyToMemory(CMemStream& body, HttpError* error) {
  return std::unique_ptr<CBodySink>(new CMemorySink(body, error));
}

int KeepInMemory(CMemStream& stream, const char* data, unsigned int size, HttpError* error) {
  if (size == 0) return 1;
  unsigned int written = 0;
  if (static_cast<uint64_t>(stream.m_Length) + size > kMemoryBodyLimit ||
      !stream.Write(data, size, &written) || written != size) {
    *error = HTTP_ERR_BODY_TOO_LARGE;
    return 0;
  }
  return 1;
}

CRequestState::CRequestState() : m_Sink(BodyToMemory(m_DechunkedStream, &m_ErrorCode)) {}

void CRequestState::TakeBlocksOf(CRequestState& earlier) {
  // Its gathered bytes belong to its file, which is put back before the
  // block moves on.
  earlier.m_Target.Abandon();
  m_Target.TakeBlockOf(earlier.m_Target);
  m_RawStream.TakeOver(earlier.m_RawStream);
  m_DechunkedStream.TakeOver(earlier.m_DechunkedStream);
}
