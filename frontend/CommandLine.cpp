#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "engine/Url.h"
#include "frontend/ImpBroxCmd.h"
#include "frontend/OptionTable.h"
#include "frontend/PathCheck.h"
#include "platform/CRuntime.h"
#include "platform/FileOwner.h"
#include "platform/FileSystem.h"
#include "platform/Interrupt.h"

// The messages below are part of the program's interface: scripts match
// their exact words and spacing, "Error :" in some and "Error:" in others.

namespace {

// 1 when the run only shows the usage text: no URL, or "-help" or "-?".
int WantsUsage(CArgParse& args) {
  if (args.m_Args.empty()) return 1;
  std::string unused;
  return args.GetOption("-help", unused, 1) || args.GetOption("-?", unused, 1) ? 1 : 0;
}

// The first argument becomes the run's URL: "-ssl" turns one written
// without a scheme into an https one first, so the URL is split once, as
// it will be requested. The message names the URL as written.
int ReadUrl(CImpBroxCmd& cmd, int useSsl) {
  const std::string& written = cmd.m_ArgParse.m_Args[0];
  const int addScheme = useSsl && written.find("://") == std::string::npos;
  if (!cmd.SetUrl(addScheme ? "https://" + written : written)) {
    printf("Error : URL(%s) is not valid.\r\n", written.c_str());
    return 0;
  }
  return 1;
}

// Records every option but the URL; returns 1 when "-ssl" was given.
int ReadOptions(CImpBroxCmd& cmd) {
  CArgParse& args = cmd.m_ArgParse;
  cmd.m_OutputToFile = args.GetOption("-o", cmd.m_OutputPath, 1);
  cmd.m_Upload = args.GetOption("-u", cmd.m_UploadPath, 1);
  cmd.m_PostData = args.GetOption("-d", cmd.m_PostDataString, 1);
  cmd.m_HeadData = args.GetOption("-h", cmd.m_HeadDataString, 1);
  args.GetOption("-p", cmd.m_BatchDir, 1);
  std::string stepText;
  cmd.m_Step = args.GetOption("-step", stepText, 1);
  int stepSize = AtoiSaturating(stepText.c_str());
  if (stepSize >= 1 && stepSize <= 65535) cmd.m_StepSize = static_cast<unsigned short>(stepSize);
  std::string unused;
  cmd.m_HeadOnly = args.GetOption("-head", unused, 1);
  cmd.m_Origin = args.GetOption("-origin", unused, 1);
  cmd.m_Compress = args.GetOption("-compress", unused, 1);
  cmd.m_Append = args.GetOption("-append", unused, 1);
  cmd.m_Progress = args.GetOption("-progress", unused, 1);
  return args.GetOption("-ssl", unused, 1);
}

// Expands a batch range and makes sure its target directory exists.
int PrepareBatch(CImpBroxCmd& cmd) {
  if (cmd.ExpandBatchUrls()) {
    if (!cmd.m_BatchDir.empty() && !IsDirExist(cmd.m_BatchDir.c_str())) {
      if (!DirCreate(cmd.m_BatchDir.c_str())) {
        printf("Error: output path not exist.\r\n");
        return 0;
      }
    }
    if (cmd.m_BatchDir.empty()) cmd.m_BatchDir = cmd.m_ArgParse.GetModuleDir();
  } else if (cmd.m_BatchTooLarge) {
    printf("Error: batch range is too large.\r\n");
    return 0;
  }
  return 1;
}

// Resolves the file of "-u" (ResolvePathFile) and makes sure it exists.
int CheckUploadFile(CImpBroxCmd& cmd) {
  if (cmd.m_UploadPath.empty()) {
    printf("Error: upload file is empty.\r\n");
    return 0;
  }
  if (!ResolvePathFile(cmd.m_UploadPath, cmd.m_ArgParse.GetModuleDir(), &cmd.m_UploadPath)) {
    printf("Error: Upload PathFile is not exist.\r\n");
    return 0;
  }
  if (!IsFileExist(cmd.m_UploadPath.c_str())) {
    printf("Error: Upload PathFile is not exist.\r\n");
    return 0;
  }
  return 1;
}

// Sets *isFile when the option written directly after the first "option" is
// "-file", and then loads that file; prints error when it cannot.
int LoadWhenFile(CImpBroxCmd& cmd, const char* option, int (CImpBroxCmd::*load)(), int* isFile,
                 const char* error) {
  std::string next;
  *isFile = cmd.m_ArgParse.GetNextOptionName(option, next) && StrICmp(next.c_str(), "-file") == 0;
  if (*isFile && !(cmd.*load)()) {
    printf("%s", error);
    return 0;
  }
  return 1;
}

// The post data and the extra headers, as text or from their files.
int LoadRequestData(CImpBroxCmd& cmd) {
  cmd.m_PostDataIsFile = 0;
  if (cmd.m_PostData &&
      !LoadWhenFile(cmd, "-d", &CImpBroxCmd::LoadPostDataFile, &cmd.m_PostDataIsFile,
                    "Error : post data pathfile is not valid.\r\n")) {
    return 0;
  }
  cmd.m_HeadDataIsFile = 0;
  if (!cmd.m_HeadData) return 1;
  if (!LoadWhenFile(cmd, "-h", &CImpBroxCmd::LoadHeadDataFile, &cmd.m_HeadDataIsFile,
                    "Error : head data pathfile is not valid.\r\n")) {
    return 0;
  }
  // A loaded file has been parsed already.
  if (!cmd.m_HeadDataIsFile) cmd.ParseHeadData();
  return 1;
}

// The head lines that frame the body are the program's alone: a second
// length or coding beside its own would have the server read the body, or
// what follows it, as it chooses. An upload's Content-Type names the
// boundary its parts are cut by.
int CheckRequestHeaders(const CImpBroxCmd& cmd) {
  if (!cmd.m_BadHeadLine.empty()) {
    printf("Error: The header line \"%s\" has no valid name (letters, digits and "
           "!#$%%&'*+-.^_`|~ only, before a colon); nothing was sent.\r\n",
           cmd.m_BadHeadLine.c_str());
    return 0;
  }
  static const char* const kProgramsOwn[] = {"Content-Length", "Transfer-Encoding",
                                              "Content-Type"};
  const size_t owned = cmd.m_Plan.m_Operation == RUN_UPLOAD ? 3 : 2;
  for (const HeaderMap::value_type& header : cmd.m_RequestHeaders) {
    for (size_t i = 0; i < owned; ++i) {
      if (StrICmp(header.first.c_str(), kProgramsOwn[i]) != 0) continue;
      printf("Error: The request header \"%s\" is set by the program itself and cannot be given "
             "with -h; nothing was sent.\r\n",
             header.first.c_str());
      return 0;
    }
  }
  return 1;
}

// The most an upload source of no reported size is copied before the
// request: one that goes on longer (/dev/zero) is refused.
const uint64_t kUploadCopyLimit = 256ull * 1024 * 1024;

// A source that is not a regular file, or one that reports no size (a
// pipe, a FIFO, a process substitution, a file under /proc), is read to
// its end into a nameless temporary file first, so that the upload
// announces its length exactly. A source that cannot be opened is left to
// the upload, which says so, unless an interrupt ended the open (of a FIFO
// nobody writes), which ends the run here.
int CopyUploadSource(CImpBroxCmd& cmd) {
  CFileOwner source(
      FileOpen(cmd.m_UploadPath.c_str(), FILE_OPEN_READ_EXISTING, FILE_SHARE_READERS));
  uint64_t size = 0;
  CopyResult result = COPY_FAILED;
  CFileOwner copy;
  if (!source.get()) {
    if (!InterruptRequested()) return 1;
  } else if (FileIsRegular(source.get()) && FileGetSize(source.get(), &size) && size > 0) {
    return 1;
  } else {
    copy.reset(FileOpenScratch());
    uint64_t copied = 0;
    if (copy.get()) result = FileCopyToEnd(source.get(), copy.get(), kUploadCopyLimit, &copied);
  }
  if (result == COPY_TOO_LONG) {
    printf("Error: \"%s\" did not end within %u MiB; nothing was sent. Store it in a file and "
           "upload that.\r\n",
           cmd.m_UploadPath.c_str(), static_cast<unsigned>(kUploadCopyLimit >> 20));
    return 0;
  }
  if (result != COPY_DONE) {
    printf("Error: \"%s\" could not be read to its end; nothing was sent.\r\n",
           cmd.m_UploadPath.c_str());
    return 0;
  }
  cmd.m_UploadCopy = std::move(copy);
  return 1;
}

}  // namespace

int CImpBroxCmd::ParseCommandLine(int argc, char** argv) {
  m_ArgParse.Parse(argc, argv);
  if (WantsUsage(m_ArgParse)) {
    PrintUsage();
    return 0;
  }
  // Reading the options prints nothing, so the URL check that needs "-ssl"
  // still gives the first message.
  const int useSsl = ReadOptions(*this);
  if (!ReadUrl(*this, useSsl)) return 0;
  if (!PrepareBatch(*this)) return 0;
  if (m_Upload && !CheckUploadFile(*this)) return 0;
  if (!LoadRequestData(*this)) return 0;
  m_Plan = MakeRunPlan(*this);
  if (!CheckRequestHeaders(*this)) return 0;
  return m_Plan.m_Operation != RUN_UPLOAD || CopyUploadSource(*this);
}

int CImpBroxCmd::SetUrl(const std::string& url) {
  m_Url = url;
  std::string scheme;
  return ParseUrl(m_Url.c_str(), scheme, &m_Host, &m_Path, &m_Port, &m_UseTls);
}
