// What goes on the wire is what the user meant: the body framed by the
// program alone, header lines that are fields, every byte of a piped
// source, one method for -d in every mode, an upload's answer on the
// console, and a wait on the output that an interrupt ends.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "e2e/E2e.h"

namespace {

class WhatIsSent : public ::testing::Test {
 protected:
  WhatIsSent() : m_Sandbox(ZELVORA_EXE) {}
  CProgramSandbox m_Sandbox;
};

const char kOwnHeader[] = "\" is set by the program itself and cannot be given with -h; nothing was sent.\r\n";
const char kBadLine[] =
    "\" has no valid name (letters, digits and !#$%&'*+-.^_`|~ only, before a colon); nothing "
    "was sent.\r\n";

// Runs the program against a server that would answer, and expects it to
// stop before any connection with `message` as all it prints.
void ExpectStoppedBeforeAnyConnection(const CProgramSandbox& sandbox,
                                      const std::vector<std::string>& options,
                                      const std::string& message, const std::string& input = "") {
  CScriptedServer server(CServerScript::OneReply(Ok("answer")));
  std::vector<std::string> args = {server.Url("/r")};
  args.insert(args.end(), options.begin(), options.end());
  CProgramResult run = RunIn(sandbox, args, input);
  EXPECT_EQ(0, run.m_ExitCode);
  EXPECT_EQ(message, run.m_Out);
  server.Stop();
  EXPECT_EQ(0, server.ConnectionCount());
}

// The body's length and coding are the program's: a header of -h that names
// either, or an upload's Content-Type, would put a second framing beside
// its own.
TEST_F(WhatIsSent, HeadersThatFrameTheBodyAreRefused) {
  m_Sandbox.WriteFile("up.bin", "data");
  m_Sandbox.WriteFile("head.txt", "X-A: 1\r\ncontent-LENGTH: 3\r\n");
  struct Case {
    std::vector<std::string> options;
    const char* name;  // as the message gives it
  } cases[] = {
      {{"-d", "abc", "-h", "Content-Length: 10"}, "Content-Length"},
      {{"-h", "content-length: 5"}, "content-length"},
      {{"-d", "abc", "-h", "Transfer-Encoding: chunked"}, "Transfer-Encoding"},
      {{"-o", "out.bin", "-h", "X-A: 1\nTRANSFER-encoding: gzip"}, "TRANSFER-encoding"},
      {{"-h", "head.txt", "-file"}, "content-LENGTH"},
      {{"-u", "up.bin", "-h", "Content-Length: 3"}, "Content-Length"},
      {{"-u", "up.bin", "-h", "Content-Type: multipart/form-data"}, "Content-Type"},
      {{"-u", "up.bin", "-h", "content-type: text/plain"}, "content-type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectStoppedBeforeAnyConnection(
        m_Sandbox, c.options, std::string("Error: The request header \"") + c.name + kOwnHeader);
  }
  EXPECT_FALSE(m_Sandbox.Exists("out.bin"));
}

// A Content-Type of the user's is a field like any other where no upload
// names its boundary.
TEST_F(WhatIsSent, ContentTypeOfThePostDataIsTheUsers) {
  CScriptedServer server(CServerScript::OneReply(Ok("")));
  CProgramResult run =
      RunIn(m_Sandbox, {server.Url("/p"), "-d", "{}", "-h", "content-type: application/json"});
  EXPECT_EQ(1, run.m_ExitCode);
  server.Stop();
  const std::string request = server.Request(0);
  EXPECT_EQ(std::vector<std::string>{"application/json"}, RequestHeaders(request, "Content-Type"));
  EXPECT_EQ(std::vector<std::string>{"2"}, RequestHeaders(request, "Content-Length"));
}

// A line whose name (blanks trimmed) is not a token would go out as
// something else: a fold of the line above, or no field at all.
TEST_F(WhatIsSent, HeaderLinesWithoutAValidNameAreRefused) {
  const char* const lines[] = {
      "\tX-Evil: 1",   // a tab before the name: a fold of the request line
      " ",             // blanks only, no colon: the whole line is the name
      "  X-Flag",      // no colon, blanks around the name
      ": value",       // no name at all
      "X Y: 1",        // a blank inside the name
      "X-A\t: 1",      // a tab is not trimmed
      "X-\xC3\xA9: 1",  // bytes beyond ASCII
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    ExpectStoppedBeforeAnyConnection(m_Sandbox, {"-h", std::string("X-A: 1\n") + line},
                                     std::string("Error: The header line \"") + line + kBadLine);
  }
}

TEST_F(WhatIsSent, HeaderLinesThatAreFieldsGoOut) {
  struct Case {
    const char* text;
    std::string lines;  // what follows the request line
  } cases[] = {
      // A line with no colon that is a token: a name with an empty value.
      {"X-Flag", "X-Flag: \r\n"},
      // Blanks around name and value are trimmed.
      {"  X-A  :  v w  ", "X-A: v w\r\n"},
      {"X-A: 1\n\n X-Ignored", "X-A: 1\r\n"},
      {"!#$%&'*+-.^_`|~09az: x", "!#$%&'*+-.^_`|~09az: x\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CScriptedServer server(CServerScript::OneReply(Ok("")));
    CProgramResult run = RunIn(m_Sandbox, {server.Url("/h"), "-h", c.text});
    EXPECT_EQ(1, run.m_ExitCode) << run.m_Out;
    server.Stop();
    EXPECT_EQ("GET /h HTTP/1.1\r\n" + c.lines + DefaultRequestHeaders() +
                  "Content-Length: 0\r\n\r\n",
              server.Request(0));
  }
}

// The part of a multipart body that holds the file's bytes.
std::string UploadedBytes(const std::string& request) {
  const std::string body = RequestBody(request);
  const size_t start = body.find("\r\n\r\n");
  const size_t end = body.rfind("\r\n--");
  if (start == std::string::npos || end == std::string::npos || end < start + 4) return "<none>";
  return body.substr(start + 4, end - start - 4);
}

// A pipe (here the standard input, as a process substitution hands one
// over) and a file under /proc report no size; they are read to their end.
TEST_F(WhatIsSent, PipedSourcesAreReadToTheirEnd) {
  // Longer than a pipe holds at once and than one block of reading.
  const std::string bytes = Pattern(200000) + std::string("\0end", 4);
  struct Case {
    std::vector<std::string> options;
    std::string input;
    std::string body;  // the request's body; for an upload the file's part
    bool upload;
  } cases[] = {
      {{"-d", "/dev/stdin", "-file"}, bytes, bytes, false},
      {{"-d", "/dev/stdin", "-file", "-o", "out.bin"}, bytes, bytes, false},
      {{"-u", "/dev/stdin"}, bytes, bytes, true},
      {{"-u", "/dev/stdin"}, "", "", true},
      {{"-d", "/proc/self/cmdline", "-file"}, "",
       std::string("-d\0/proc/self/cmdline\0-file\0", 28), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options[0] + " " + c.options[1] + " of " + std::to_string(c.input.size()));
    CScriptedServer server(CServerScript::OneReply(Ok("taken")));
    std::vector<std::string> args = {server.Url("/in")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    CProgramResult run = RunIn(m_Sandbox, args, c.input);
    EXPECT_EQ(1, run.m_ExitCode) << run.m_Out;
    server.Stop();
    const std::string request = server.Request(0);
    const std::string body = RequestBody(request);
    EXPECT_EQ(std::to_string(body.size()), RequestHeader(request, "Content-Length"));
    if (c.upload) {
      EXPECT_EQ(c.body, UploadedBytes(request));
    } else if (c.options[1] == "/proc/self/cmdline") {
      ASSERT_GE(body.size(), c.body.size());
      EXPECT_EQ(c.body, body.substr(body.size() - c.body.size()));
    } else {
      EXPECT_TRUE(c.body == body) << body.size();
    }
  }
}

TEST_F(WhatIsSent, HeadersFromAPipeAreReadToTheirEnd) {
  const std::string fill(70000, 'f');
  CScriptedServer server(CServerScript::OneReply(Ok("")));
  CProgramResult run = RunIn(m_Sandbox, {server.Url("/h"), "-h", "/dev/stdin", "-file"},
                             "X-Near: 0\r\nX-Fill: " + fill + "\r\nX-Far: 1\r\n");
  EXPECT_EQ(1, run.m_ExitCode) << run.m_Out;
  server.Stop();
  const std::string request = server.Request(0);
  EXPECT_EQ("0", RequestHeader(request, "X-Near"));
  EXPECT_EQ(fill, RequestHeader(request, "X-Fill"));
  EXPECT_EQ("1", RequestHeader(request, "X-Far"));
}

// An upload source that does not end within the bound is refused before
// any connection, without waiting for an end that never comes.
TEST_F(WhatIsSent, EndlessUploadSourceIsRefused) {
  ExpectStoppedBeforeAnyConnection(
      m_Sandbox, {"-u", "/dev/zero"},
      "Error: \"/dev/zero\" did not end within 256 MiB; nothing was sent. Store it in a file and "
      "upload that.\r\n");
}

// -d given means POST, however empty its data, in every mode.
TEST_F(WhatIsSent, EmptyPostDataIsAPostInEveryMode) {
  m_Sandbox.WriteFile("empty.txt", "");
  struct Case {
    std::vector<std::string> options;
    int requests;
  } cases[] = {
      {{"-d", ""}, 1},
      {{"-d", "", "-o", "out.txt"}, 1},
      {{"-d", "empty.txt", "-file", "-o", "out.txt"}, 1},
      {{"-d", "", "-O"}, 1},
      {{"-d", "", "-head", "-o", "out.txt"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.size());
    CScriptedServer server(CServerScript::OneReply(Ok("done")));
    std::vector<std::string> args = {server.Url("/form")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    CProgramResult run = RunIn(m_Sandbox, args);
    EXPECT_EQ(1, run.m_ExitCode) << run.m_Out;
    server.Stop();
    EXPECT_EQ(PlainRequest("POST", "/form"), server.Request(0));
  }
  // Every file of a batch too.
  CScriptedServer batch(CServerScript{{Exchange().Reply(Ok("1", "Connection: Keep-Alive\r\n")),
                                       Exchange().Reply(Ok("2", "Connection: Keep-Alive\r\n"))}});
  CProgramResult run = RunIn(m_Sandbox, {batch.Url("/f[1-2]"), "-O", "-d", ""});
  EXPECT_EQ(1, run.m_ExitCode);
  batch.Stop();
  ASSERT_EQ(2u, batch.RequestCount());
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ("POST /f" + std::to_string(i + 1) + " HTTP/1.1", RequestLine(batch.Request(i)));
  }
}

// An upload writes no output file: its answer's body is shown, as it came
// under -origin and decoded without it, whether -o was given or not.
TEST_F(WhatIsSent, UploadAnswerBodyGoesToTheConsole) {
  m_Sandbox.WriteFile("up.bin", "data");
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n";
  const std::string framed = Chunked(Gzip("stored"), 5);
  const std::string reply = head + "Transfer-Encoding: chunked\r\n\r\n" + framed;
  struct Case {
    std::vector<std::string> options;
    std::string shown;  // after the head
  } cases[] = {
      {{"-o", "out.txt", "-origin"}, framed},
      {{"-origin"}, framed},
      {{"-o", "out.txt"}, "stored"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.size());
    CScriptedServer server(CServerScript::OneReply(reply));
    std::vector<std::string> args = {server.Url("/up"), "-u", "up.bin"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    CProgramResult run = RunIn(m_Sandbox, args);
    EXPECT_EQ(1, run.m_ExitCode);
    EXPECT_EQ("Upload " + m_Sandbox.File("up.bin") + "......" + HeadOf(reply) + c.shown,
              run.m_Out);
    EXPECT_FALSE(m_Sandbox.Exists("out.txt"));
  }
}

// 1 when the process of the copy at exePath waits in an open (of a FIFO
// nobody holds the other end of).
bool WaitsInOpen(const std::string& exePath) {
  DIR* proc = opendir("/proc");
  if (!proc) return false;
  bool waits = false;
  while (dirent* entry = readdir(proc)) {
    const std::string dir = std::string("/proc/") + entry->d_name;
    char target[PATH_MAX];
    const ssize_t length = readlink((dir + "/exe").c_str(), target, sizeof(target) - 1);
    if (length <= 0 || std::string(target, static_cast<size_t>(length)) != exePath) continue;
    const std::string call = TempDir::ReadFile(dir + "/syscall");
    const std::string openat = std::to_string(SYS_openat) + " ";
    // Where the kernel names the wait, it must be the one for the FIFO's
    // other end, not a quick open on the way there.
    const std::string wchan = TempDir::ReadFile(dir + "/wchan");
    waits = call.compare(0, openat.size(), openat) == 0 &&
            (wchan == "wait_for_partner" || wchan.empty() || wchan == "0");
    break;
  }
  closedir(proc);
  return waits;
}

// A FIFO nobody writes or reads, as the output or a source: the open
// waits, and the first interrupt ends the run there, before any request.
TEST_F(WhatIsSent, InterruptEndsAWaitInAnOpen) {
  const std::string fifo = m_Sandbox.File("fifo");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  struct Case {
    std::vector<std::string> options;
    int signalNumber;
    std::string message;
  } cases[] = {
      {{"-o", "fifo"}, SIGINT, "Error: HTTP Session failed, File operation failed."},
      {{"-o", "fifo"}, SIGTERM, "Error: HTTP Session failed, File operation failed."},
      {{"-u", "fifo"}, SIGINT,
       "Error: \"" + fifo + "\" could not be read to its end; nothing was sent.\r\n"},
      {{"-d", "fifo", "-file"}, SIGTERM, "Error : post data pathfile is not valid.\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options[0] + " " + std::to_string(c.signalNumber));
    const std::string exePath = m_Sandbox.ExePath();
    m_Sandbox.SetSignalWhen(c.signalNumber,
                            [exePath](const std::string&) { return WaitsInOpen(exePath); });
    CScriptedServer server(CServerScript::OneReply(Ok("never asked for")));
    std::vector<std::string> args = {server.Url("/f")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    CProgramResult run = m_Sandbox.Run(args, "", 20000);
    EXPECT_FALSE(run.m_TimedOut);
    EXPECT_EQ(0, run.m_Signal);
    EXPECT_EQ(0, run.m_ExitCode);
    EXPECT_EQ(c.message, run.m_Out);
    server.Stop();
    EXPECT_EQ(0, server.ConnectionCount());
  }
  struct stat st;
  ASSERT_EQ(0, stat(fifo.c_str(), &st));
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
