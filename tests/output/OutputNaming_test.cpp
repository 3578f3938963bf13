/*
 * Tests how the command chooses the file a download is written to, and the header parsers and
 * extension table that feed that choice. Each row of the naming table sets the output option,
 * host, URL path, optional Content-Type and Content-Disposition values, and the origin and
 * compress flags with a content coding. The row then checks both the result code and the path that
 * GetOutputPathFile leaves. "$M" and "$T" stand for two fresh temporary directories in both the
 * inputs and the expectations. The parsers fill the CAnswerFacts that the naming reads, so they
 * run before the naming call.
 */
#include "frontend/OutputNaming.h"

#include <gtest/gtest.h>

#include <string>

#include "frontend/AnswerFacts.h"
#include "frontend/ImpBroxCmd.h"
#include "support/TempDir.h"

namespace {

// Replaces "$M" by the program's directory and "$T" by an existing directory.
std::string Expand(std::string text, const std::string& moduleDir, const std::string& targetDir) {
  // Each loop searches again from the start after every replacement, so any number of markers is
  // handled; "$M/x" with moduleDir "/tmp/a" becomes "/tmp/a/x".
  for (size_t at; (at = text.find("$M")) != std::string::npos;) text.replace(at, 2, moduleDir);
  for (size_t at; (at = text.find("$T")) != std::string::npos;) text.replace(at, 2, targetDir);
  return text;
}

// One path-choosing scenario; m_Result is the expected return of GetOutputPathFile, and m_Expected
// is compared even when that return is 0.
struct NamingCase {
  const char* m_Label;
  const char* m_OutputPath;
  const char* m_Host;
  const char* m_Path;
  const char* m_ContentType;  // run through the parser when not NULL
  const char* m_Disposition;  // run through the parser when not NULL
  // m_Origin and m_Compress are copied into the command before the run plan is built; m_Encoding
  // is stored raw and also split into the coding list.
  int m_Origin;
  int m_Compress;
  const char* m_Encoding;
  int m_Result;
  const char* m_Expected;
};

// The rows read as rules. A bare -o name lands in the program directory, an existing directory
// takes the server's name inside it, and a missing directory or reserved character returns 0 but
// still reports the path as written. Otherwise a usable disposition filename wins, then the
// disposition name, then the last URL segment, then the host, which here always gets ".html".
// Names are cut to their last component and reserved or control bytes become '_'. Origin appends
// ".origin"; compress appends only gzip or deflate, in lower case.
const NamingCase kNamingCases[] = {
    {"existing directory takes the URL name", "$T", "h", "/files/report", "application/pdf", NULL,
     0, 0, "", 1, "$T/report"},
    {"existing directory takes the disposition name", "$T", "h", "/x", NULL,
     "attachment; filename=r.pdf", 0, 0, "", 1, "$T/r.pdf"},
    {"bare -o name goes to the program directory", "page.html", "h", "/a/b.zip", NULL,
     "attachment; filename=other.pdf", 0, 0, "", 1, "$M/page.html"},
    {"-o with a directory part stays as written", "$T\\page.html", "h", "/", NULL, NULL, 0, 0, "",
     1, "$T\\page.html"},
    {"-o in a missing directory fails", "$T/missing/page.html", "h", "/", NULL, NULL, 0, 0, "", 0,
     "$T/missing/page.html"},
    {"-o with a reserved character fails", "a:b", "h", "/", NULL, NULL, 0, 0, "", 0, "a:b"},
    {"no path gives the host name", "", "example.com", "", NULL, NULL, 0, 0, "", 1,
     "$M/example.com.html"},
    {"path / gives the host name", "", "example.com", "/", NULL, NULL, 0, 0, "", 1,
     "$M/example.com.html"},
    {"segment without extension keeps none", "", "h", "/files/report", "application/pdf", NULL, 0,
     0, "", 1, "$M/report"},
    {"leading dot gets the extension", "", "h", "/.profile", "text/html", NULL, 0, 0, "", 1,
     "$M/.profile.html"},
    {"query text is cleaned", "", "h", "/dl?id=5", NULL, NULL, 0, 0, "", 1, "$M/dl_id=5"},
    {"slash in the query moves the segment", "", "h", "/get?f=a/b.zip", NULL, NULL, 0, 0, "", 1,
     "$M/b.zip"},
    {"disposition file name", "", "h", "/x/y.bin", "text/html", "attachment; filename=report.pdf",
     0, 0, "", 1, "$M/report.pdf"},
    {"quoted disposition file name", "", "h", "/x/y.bin", NULL,
     "attachment; filename=\"report.pdf\"", 0, 0, "", 1, "$M/report.pdf"},
    {"disposition name takes the extension", "", "h", "/x/y.bin", "image/png",
     "form-data; name=file", 0, 0, "", 1, "$M/file.png"},
    {"blanks around = are not recognised", "", "h", "/a/page.txt", NULL,
     "attachment; filename = x.txt", 0, 0, "", 1, "$M/page.txt"},
    {"quoted file name is cut at ;", "", "h", "/a/page.txt", NULL,
     "attachment; filename=\"a;b.txt\"", 0, 0, "", 1, "$M/a"},
    {"origin wins over compress", "", "h", "/a.txt", NULL, NULL, 1, 1, "gzip", 1,
     "$M/a.txt.origin"},
    {"compress with GZIP", "", "h", "/a.txt", NULL, NULL, 0, 1, "GZIP", 1, "$M/a.txt.gzip"},
    {"compress with deflate", "page.html", "h", "/", NULL, NULL, 0, 1, "deflate", 1,
     "$M/page.html.deflate"},
    {"compress with another coding", "", "h", "/a.txt", NULL, NULL, 0, 1, "br", 1, "$M/a.txt"},
    {"coding without compress adds nothing", "", "h", "/a.txt", NULL, NULL, 0, 0, "gzip", 1,
     "$M/a.txt"},
    // A server must not place a file outside the target directory.
    {"parent component is dropped", "", "h", "/u", NULL, "attachment; filename=../x", 0, 0, "", 1,
     "$M/x"},
    {"backslash parent component is dropped", "", "h", "/u", NULL,
     "attachment; filename=..\\x", 0, 0, "", 1, "$M/x"},
    {"absolute path is cut to its name", "$T", "h", "/u", NULL, "attachment; filename=/etc/x", 0,
     0, "", 1, "$T/x"},
    {"inner directory is dropped", "", "h", "/u", NULL, "attachment; filename=\"a/b\"", 0, 0, "",
     1, "$M/b"},
    {"empty file name falls back to the URL", "", "h", "/u.txt", NULL,
     "attachment; filename=\"\"", 0, 0, "", 1, "$M/u.txt"},
    {"file name .. falls back to the URL", "", "h", "/u.txt", NULL, "attachment; filename=..", 0,
     0, "", 1, "$M/u.txt"},
    {"file name ending in a separator falls back", "", "h", "/", NULL,
     "attachment; filename=dir/", 0, 0, "", 1, "$M/h.html"},
    {"unusable file name falls back to the name", "", "h", "/u.txt", "image/png",
     "form-data; name=pic; filename=../..", 0, 0, "", 1, "$M/pic.png"},
    {"unusable name falls back to the host", "", "h", "/", "text/html", "form-data; name=.", 0, 0,
     "", 1, "$M/h.html"},
    {"name is cut to its last component", "", "h", "/", "text/html", "form-data; name=a\\b", 0, 0,
     "", 1, "$M/b.html"},
    {"reserved characters are replaced", "", "h", "/", NULL,
     "attachment; filename=\"a:b*c?d<e>f|g\"", 0, 0, "", 1, "$M/a_b_c_d_e_f_g"},
    {"terminal escapes are replaced", "", "h", "/", NULL,
     "attachment; filename=a\x1b[2Jb\x07\x7f.txt", 0, 0, "", 1, "$M/a_[2Jb__.txt"},
    {"host is cleaned like a segment", "", "we|ird*h", "/", NULL, NULL, 0, 0, "", 1,
     "$M/we_ird_h.html"},
    {"URL segment .. gives the host name", "", "h", "/a/..", NULL, NULL, 0, 0, "", 1,
     "$M/h.html"},
};

// Lets gtest print a failing row by its label instead of dumping the struct's bytes.
void PrintTo(const NamingCase& c, std::ostream* os) { *os << c.m_Label; }

// Value-parameterised fixture: each row of kNamingCases becomes its own test instance.
class OutputNamingTest : public ::testing::TestWithParam<NamingCase> {};

TEST_P(OutputNamingTest, ChoosesThePath) {
  const NamingCase& c = GetParam();
  // Two separate directories keep "$M" and "$T" apart, so a row can tell which one the path landed
  // in.
  TempDir module;
  TempDir target;
  CImpBroxCmd cmd;
  cmd.m_ArgParse.m_ModuleDir = module.Path();
  cmd.m_OutputPath = Expand(c.m_OutputPath, module.Path(), target.Path());
  cmd.m_Host = c.m_Host;
  cmd.m_Path = c.m_Path;
  CAnswerFacts answer;
  // The parsers run only for non-null fields; otherwise the answer keeps its default values,
  // whereas an empty string would still be parsed.
  if (c.m_ContentType != NULL) ParseContentType(c.m_ContentType, answer);
  if (c.m_Disposition != NULL) ParseContentDisposition(c.m_Disposition, answer);
  cmd.m_Origin = c.m_Origin;
  cmd.m_Compress = c.m_Compress;
  // MakeRunPlan reads m_Origin and m_Compress, so it must come after they are set.
  cmd.m_Plan = MakeRunPlan(cmd);
  // The raw header value and the coding list parsed from it are both filled, as a received answer
  // would have them.
  answer.m_ContentEncoding = c.m_Encoding;
  ReadContentCodings(c.m_Encoding, &answer.m_ContentCodings);

  // Every row expects a different string, so a call that returns without writing the path fails on
  // "stale".
  std::string path = "stale";
  EXPECT_EQ(c.m_Result, cmd.GetOutputPathFile(path, answer));
  // The expected path is expanded with the same two directories, so a failed -o row still checks
  // the path it leaves behind.
  EXPECT_EQ(Expand(c.m_Expected, module.Path(), target.Path()), path);
}

// Each instance is named after its label with every non-alphanumeric byte turned to '_', so
// "origin wins over compress" becomes "origin_wins_over_compress".
INSTANTIATE_TEST_SUITE_P(Table, OutputNamingTest, ::testing::ValuesIn(kNamingCases),
                         [](const ::testing::TestParamInfo<NamingCase>& testInfo) {
                           std::string name;
                           for (const char* p = testInfo.param.m_Label; *p; ++p) {
                             // The cast to unsigned char keeps isalnum defined for bytes above
                             // 127.
                             name += isalnum((unsigned char)*p) ? *p : '_';
                           }
                           return name;
                         });

// MakeOutputPathFile leaves off the ".origin" suffix even with m_Origin set, unlike
// GetOutputPathFile in the table above.
TEST(OutputNaming, MakeOutputPathFileAddsNoSuffix) {
  TempDir module;
  CImpBroxCmd cmd;
  cmd.m_ArgParse.m_ModuleDir = module.Path();
  cmd.m_Path = "/a.txt";
  cmd.m_Origin = 1;
  std::string path;
  // A default CAnswerFacts carries no media type or disposition, so the name comes from the URL's
  // last segment.
  EXPECT_EQ(1, cmd.MakeOutputPathFile(path, CAnswerFacts()));
  EXPECT_EQ(module.Path() + "/a.txt", path);
}

struct ContentTypeCase {
  const char* m_Value;
  const char* m_Expected;  // media type afterwards; it starts as "old/type"
};

// The value is split on ';' and the last piece containing '/' is recorded with blanks trimmed. A
// tab is not trimmed, case is kept, and with no such piece the old type stays; "a/b; c/d" gives
// "c/d". Every value here returns 1, including empty ones.
TEST(ContentTypeParser, RecordsTheMediaType) {
  const ContentTypeCase cases[] = {
      {"text/html; charset=UTF-8", "text/html"},
      {"  text/plain  ", "text/plain"},
      {"charset=utf-8", "old/type"},
      {"", "old/type"},
      {";;", "old/type"},
      {"a/b; c/d", "c/d"},
      {"\ttext/html", "\ttext/html"},
      {"IMAGE/JPEG;q=1", "IMAGE/JPEG"},
  };
  for (const ContentTypeCase& c : cases) {
    CAnswerFacts answer;
    // Preset so that a value which records nothing shows as "old/type".
    answer.m_MediaType = "old/type";
    EXPECT_EQ(1, ParseContentType(c.m_Value, answer));
    EXPECT_EQ(c.m_Expected, answer.m_MediaType) << "value: " << c.m_Value;
  }
}

struct DispositionCase {
  const char* m_Value;
  const char* m_Name;      // starts as "oldname"
  const char* m_FileName;  // starts as "oldfile"
};

// Parameter names match in any case, and only the first '=' splits ("a=b" survives), with no
// blanks allowed around it. Blanks around the value are trimmed and surrounding quotes, even
// doubled ones, are stripped while an inner quote stays. A later filename replaces an earlier one,
// and "filename*" is not read.
TEST(ContentDispositionParser, RecordsNameAndFileName) {
  const DispositionCase cases[] = {
      {"attachment; filename=report.pdf", "oldname", "report.pdf"},
      {"attachment; filename=\"report.pdf\"", "oldname", "report.pdf"},
      {"attachment; filename=\"\"report.pdf\"\"", "oldname", "report.pdf"},
      {"attachment; filename=  \"a b\"  ", "oldname", "a b"},
      {"form-data; name=\"file\"; filename=\"a.txt\"", "file", "a.txt"},
      {"form-data; NAME=n; FileName=f", "n", "f"},
      {"attachment; filename*=UTF-8''x.txt", "oldname", "oldfile"},
      {"attachment; filename = x.txt", "oldname", "oldfile"},
      {"attachment", "oldname", "oldfile"},
      {"attachment; filename=a=b", "oldname", "a=b"},
      {"attachment; filename=\"a\"b\"", "oldname", "a\"b"},
      {"inline; filename=one; filename=two", "oldname", "two"},
  };
  for (const DispositionCase& c : cases) {
    CAnswerFacts answer;
    // The preset markers show which of the two fields a value leaves alone.
    answer.m_DispositionName = "oldname";
    answer.m_DispositionFileName = "oldfile";
    EXPECT_EQ(1, ParseContentDisposition(c.m_Value, answer));
    EXPECT_EQ(c.m_Name, answer.m_DispositionName) << "value: " << c.m_Value;
    EXPECT_EQ(c.m_FileName, answer.m_DispositionFileName) << "value: " << c.m_Value;
  }
}

// The subtype after the one '/' picks the extension, in any case and with aliases such as "x-png"
// and "TIF". A value without '/' counts as the subtype ("png" gives ".png"). An empty type
// ("/png"), an empty subtype, a second '/' or an unknown subtype such as "jpg" give "".
TEST(ExtensionTable, MapsTheSubtype) {
  const struct {
    const char* m_MediaType;
    const char* m_Ext;
  } cases[] = {
      {"image/png", ".png"},
      {"image/x-png", ".png"},
      {"text/html", ".html"},
      {"application/html", ".html"},
      {"application/msword", ".doc"},
      {"application/pdf", ".pdf"},
      {"video/mpeg4", ".mp4"},
      {"application/vnd.ms-powerpoint", ".ppt"},
      {"IMAGE/JPEG", ".jpeg"},
      {"image/x-jpg", ".jpeg"},
      {"image/tiff", ".tiff"},
      {"image/TIF", ".tiff"},
      {"image/jpg", ""},
      {"image/", ""},
      {"png", ".png"},
      {"/png", ""},
      {"", ""},
      {"text/html/x", ""},
  };
  // A fresh answer per row carries only the media type under test.
  for (const auto& c : cases) {
    CAnswerFacts answer;
    answer.m_MediaType = c.m_MediaType;
    EXPECT_EQ(c.m_Ext, GetExtByContentType(answer)) << "media type: " << c.m_MediaType;
  }
}

}  // namespace
