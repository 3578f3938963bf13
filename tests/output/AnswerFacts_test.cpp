#include "frontend/AnswerFacts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/HttpClient.h"

namespace {

// The client as the engine leaves it after reading head.
void Answer(CHttpClient& client, const std::string& head) {
  client.Reset();
  client.m_Request->m_ResponseHead = head;
  ASSERT_EQ(1, client.ParseHeaders());
}

TEST(AnswerFacts, ReadFromTheAnswersHead) {
  CHttpClient client;
  Answer(client,
         "HTTP/1.1 200 OK\r\ncontent-type: text/html; charset=utf-8\r\n"
         "CONTENT-DISPOSITION: attachment; name=n; filename=\"f.txt\"\r\n"
         "Content-Encoding: deflate\r\nContent-Encoding: gzip\r\nContent-Length: 0\r\n\r\n");
  const CAnswerFacts facts = ReadAnswerFacts(client);
  EXPECT_EQ("text/html", facts.m_MediaType);
  EXPECT_EQ("n", facts.m_DispositionName);
  EXPECT_EQ("f.txt", facts.m_DispositionFileName);
  EXPECT_EQ("deflate, gzip", facts.m_ContentEncoding);
  EXPECT_EQ(std::vector<ContentCoding>({CODING_DEFLATE, CODING_GZIP}),
            facts.m_ContentCodings.m_Codings);
  EXPECT_STREQ(".gzip", facts.m_ContentCodings.m_Suffix);
}

// Each answer is named by what it says itself: one without a type, a
// disposition or a coding takes none from an answer before it.
TEST(AnswerFacts, NothingCarriesOverFromAnEarlierAnswer) {
  CHttpClient client;
  Answer(client,
         "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n"
         "Content-Disposition: attachment; name=old; filename=old.bin\r\n"
         "Content-Encoding: gzip\r\nContent-Length: 0\r\n\r\n");
  EXPECT_EQ("old.bin", ReadAnswerFacts(client).m_DispositionFileName);
  Answer(client, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
  const CAnswerFacts facts = ReadAnswerFacts(client);
  EXPECT_EQ("", facts.m_MediaType);
  EXPECT_EQ("", facts.m_DispositionName);
  EXPECT_EQ("", facts.m_DispositionFileName);
  EXPECT_EQ("", facts.m_ContentEncoding);
  EXPECT_FALSE(facts.m_ContentCodings.Undoable());
  EXPECT_STREQ("", facts.m_ContentCodings.m_Suffix);
}

}  // namespace
