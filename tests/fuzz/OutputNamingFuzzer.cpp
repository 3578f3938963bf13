// Output naming from what a response head and the URL say. Input: a flags
// byte, then newline-separated fields: Content-Type value, Content-Disposition
// value, URL, Content-Encoding value.
//   flags & 1: -origin   flags & 2: -compress
//   flags & 4: -o names an existing directory
//   flags & 8: the head fields are parsed twice (a head may repeat them)
//   flags & 16: the rest is a whole response head instead, read by the
//     client and its facts by the front end as a response's would be
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>

#include "FuzzInput.h"
#include "engine/HttpClient.h"
#include "engine/ResponseHead.h"
#include "engine/Url.h"
#include "frontend/AnswerFacts.h"
#include "frontend/ImpBroxCmd.h"
#include "frontend/OutputNaming.h"

namespace {

std::string g_ModuleDir;
std::string g_OutputDir;

int HasControlByte(const std::string& text) {
  for (char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) return 1;
  }
  return 0;
}

// The names the program keeps for itself beside an output file, spelt here
// on their own: the earlier file's aside name, and a side file's name with
// its number, if any.
int IsOwnSideName(const std::string& name) {
  const std::string aside = "_zelvor.bk";
  if (name.size() >= aside.size() && name.compare(name.size() - aside.size(), aside.size(), aside) == 0)
    return 1;
  const size_t digits = name.find_last_not_of("0123456789");
  const std::string stem = name.substr(0, digits == std::string::npos ? 0 : digits + 1);
  const std::string side = "_zelvor.part";
  return stem.size() >= side.size() && stem.compare(stem.size() - side.size(), side.size(), side) == 0;
}

// Checks the path made from what cmd and answer hold now.
void CheckOutputPath(CImpBroxCmd& cmd, const CAnswerFacts& answer, int intoOutputDir) {
  std::string pathFile;
  FUZZ_CHECK(cmd.GetOutputPathFile(pathFile, answer) == 1);
  const std::string& dir = intoOutputDir ? g_OutputDir : g_ModuleDir;
  // One file name right inside the target directory.
  FUZZ_CHECK(pathFile.compare(0, dir.size() + 1, dir + "/") == 0);
  const std::string name = pathFile.substr(dir.size() + 1);
  FUZZ_CHECK(!name.empty());
  FUZZ_CHECK(name.find('/') == std::string::npos);
  FUZZ_CHECK(name != "." && name != "..");
  FUZZ_CHECK(!HasControlByte(pathFile));

  // The same fields give the same path.
  std::string again;
  FUZZ_CHECK(cmd.GetOutputPathFile(again, answer) == 1);
  FUZZ_CHECK(again == pathFile);

  // A name the program keeps for itself comes from the user's own -o or
  // URL, never from the answer: without the answer's disposition the path
  // is the same.
  if (IsOwnSideName(name)) {
    CAnswerFacts plain = answer;
    plain.m_DispositionName.clear();
    plain.m_DispositionFileName.clear();
    std::string fromUrl;
    FUZZ_CHECK(cmd.GetOutputPathFile(fromUrl, plain) == 1);
    FUZZ_CHECK(fromUrl == pathFile);
  }
}

// A whole head read by the client, and what it says read from there.
void CheckAnswerHead(uint8_t flags, const std::string& head) {
  CImpBroxCmd cmd;
  cmd.m_ArgParse.m_ModuleDir = g_ModuleDir;
  cmd.m_OutputToFile = 1;
  cmd.m_Origin = flags & 1;
  cmd.m_Compress = (flags >> 1) & 1;
  cmd.m_Plan = MakeRunPlan(cmd);
  if (flags & 4) cmd.m_OutputPath = g_OutputDir;
  cmd.m_Host = "fuzz.test";
  cmd.m_Path = "/dl/file";

  CHttpClient client;
  client.m_Request->m_ResponseHead = head;
  if (!client.ParseHeaders()) return;
  CheckOutputPath(cmd, ReadAnswerFacts(client), flags & 4);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  (void)argc;
  (void)argv;
  const char* tmp = getenv("TMPDIR");
  std::string pattern = std::string((tmp && *tmp) ? tmp : "/tmp") + "/zelvora-naming-XXXXXX";
  char* made = mkdtemp(&pattern[0]);
  if (!made) abort();
  g_ModuleDir = made;
  g_OutputDir = g_ModuleDir + "/out";
  if (mkdir(g_OutputDir.c_str(), 0700) != 0) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CFuzzInput input(data, size);
  const uint8_t flags = input.TakeByte();
  if (flags & 16) {
    CheckAnswerHead(flags, input.TakeRest().c_str());
    return 0;
  }
  // Header values and the URL are C strings.
  const std::string contentType = input.TakeField('\n').c_str();
  const std::string disposition = input.TakeField('\n').c_str();
  // The URL is the user's own text: its control bytes are the user's choice
  // (host and segment are used as written), so only the head fields may
  // bring them here.
  std::string url = input.TakeField('\n').c_str();
  for (char& c : url) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = 'x';
  }
  const std::string encoding = input.TakeField('\n').c_str();

  CImpBroxCmd cmd;
  cmd.m_ArgParse.m_ModuleDir = g_ModuleDir;
  cmd.m_OutputToFile = 1;
  cmd.m_Origin = flags & 1;
  cmd.m_Compress = (flags >> 1) & 1;
  cmd.m_Plan = MakeRunPlan(cmd);
  if (flags & 4) cmd.m_OutputPath = g_OutputDir;
  std::string scheme;
  if (!ParseUrl(url.c_str(), scheme, &cmd.m_Host, &cmd.m_Path, &cmd.m_Port, nullptr)) {
    cmd.m_Host = "fuzz.test";
    cmd.m_Path = "/";
  }
  CAnswerFacts answer;
  const int rounds = (flags & 8) ? 2 : 1;
  for (int i = 0; i < rounds; ++i) {
    FUZZ_CHECK(ParseContentType(contentType.c_str(), answer) == 1);
    FUZZ_CHECK(ParseContentDisposition(disposition.c_str(), answer) == 1);
  }
  answer.m_ContentEncoding = encoding;
  ReadContentCodings(encoding, &answer.m_ContentCodings);

  CheckOutputPath(cmd, answer, flags & 4);
  return 0;
}
