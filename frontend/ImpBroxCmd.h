// The command driver: everything the command line asked for, the request
// headers and post data, the batch URL list and the run plan worked out
// from them. What an answer says is not
// kept here: it is read from the client (AnswerFacts.h).
#ifndef ZELVORA_FRONTEND_IMPBROXCMD_H
#define ZELVORA_FRONTEND_IMPBROXCMD_H

#include <string>
#include <vector>

#include "engine/HeaderMap.h"
#include "frontend/ArgParse.h"
#include "frontend/RunPlan.h"
#include "platform/FileOwner.h"

struct CAnswerFacts;

class CImpBroxCmd {
 public:
  CImpBroxCmd();
  CImpBroxCmd(const CImpBroxCmd&) = delete;
  CImpBroxCmd& operator=(const CImpBroxCmd&) = delete;

  // Reads the options and the URL into the members below, expands a batch
  // range, checks the upload file, loads the post data and header files,
  // works out m_Plan, refuses header lines that are no fields or that frame
  // the body, and copies an upload source of no reported size. Returns 1 when
  // the run goes on; 0 when it ends here, after the usage text or one
  // "Error..." line has been printed.
  int ParseCommandLine(int argc, char** argv);
  // Makes url the run's URL: m_Url, and its parts m_Host, m_Path, m_Port and
  // m_UseTls split from it (ParseUrl), the one place the front end splits
  // it. 0 when url is no usable URL; the parts are then not to be read.
  int SetUrl(const std::string& url);
  // With "-O" (that exact case) and a last path segment of m_Path holding a
  // range "[lo-hi]" (lo <= hi, lo no wider than hi), fills m_BatchUrls with
  // one URL per number (zero-padded to lo's width), each on m_Host and
  // m_Port with the scheme of m_UseTls, the port always written, and
  // returns 1. Otherwise returns 0 with the list empty; m_BatchTooLarge then
  // says whether the range was over the limits of BatchLimits.h.
  int ExpandBatchUrls();
  // Loads the file named by m_PostDataString into m_PostDataBuffer and
  // m_PostDataLength (an empty file: empty and 0). Returns 0, with empty and
  // 0, when the file is missing, over INT_MAX bytes or cannot be read.
  int LoadPostDataFile();
  // Replaces m_HeadDataString, the file's name, by the file's text up to its
  // first zero byte and parses it into m_RequestHeaders. Returns 0 with both
  // untouched when the file is missing, over INT_MAX bytes or cannot be read.
  int LoadHeadDataFile();
  // Drops every "\r" from m_HeadDataString and rebuilds m_RequestHeaders from
  // its lines up to the first empty one: "name: value" trimmed of spaces, a
  // line without ":" as a name with an empty value; the first of a name stays.
  // The first line whose name is not a token is kept in m_BadHeadLine.
  void ParseHeadData();
  // Get: the path the body is stored under (what main and the driver use):
  // MakeOutputPathFile, then ".origin" for a body kept as sent ("-origin"),
  // or for one kept compressed ("-compress") the suffix of the answer's
  // outermost coding (".gzip", ".deflate"): the form in m_Plan.
  // answer: the facts of the answer (ReadAnswerFacts), empty ones before
  // any answer.
  int GetOutputPathFile(std::string& pathFile, const CAnswerFacts& answer);
  // Make: the path as named, before the marks of how the body was kept that
  // GetOutputPathFile adds. The "-o" path (a bare name in the program's
  // directory), or inside the "-o" directory (or the program's) a name from
  // the answer's Content-Disposition, the URL's last segment or the host.
  // Returns 0 when the "-o" path is neither a directory nor a usable file
  // path.
  int MakeOutputPathFile(std::string& pathFile, const CAnswerFacts& answer);

  int m_OutputToFile;
  int m_Upload;
  int m_PostData;
  int m_HeadData;
  int m_HeadOnly;
  int m_Origin;
  int m_Compress;
  int m_PostDataIsFile;
  int m_HeadDataIsFile;
  int m_Append;
  int m_Step;
  int m_Progress;
  unsigned short m_StepSize;
  std::string m_OutputPath;
  std::string m_UploadPath;
  std::string m_PostDataString;
  std::string m_HeadDataString;
  // The URL the run requests ("-ssl" applied) and its parts, set together
  // by SetUrl; the drivers hand m_Url to the engine.
  std::string m_Url;
  std::string m_Host;
  std::string m_Path;
  unsigned short m_Port;
  // 1 when m_Url's scheme is https.
  int m_UseTls;
  // The bytes of the post data file, see LoadPostDataFile; the length is
  // m_PostDataBuffer's size, kept as the count the drivers send.
  std::string m_PostDataBuffer;
  unsigned int m_PostDataLength;
  HeaderMap m_RequestHeaders;
  std::vector<std::string> m_BatchUrls;
  std::string m_BatchDir;
  CArgParse m_ArgParse;
  // Set by ExpandBatchUrls when the URL held a range of more URLs than a run
  // may hold (the list then stays empty); ParseCommandLine stops on it.
  int m_BatchTooLarge;
  // The first header line of m_HeadDataString whose name is not a token
  // (ParseHeadData); empty when every line has one.
  std::string m_BadHeadLine;
  // What the run does, worked out once ParseCommandLine has read the
  // options; every later step reads it.
  CRunPlan m_Plan;
  // An upload's bytes when its source reports no size of its own (a pipe, a
  // FIFO, a file under /proc): copied to their end by ParseCommandLine into
  // a nameless temporary file, which the upload reads; none otherwise.
  CFileOwner m_UploadCopy;
};

#endif
