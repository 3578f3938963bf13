/*
 * Gathers the facts of the client's last answer: Content-Type and Content-Disposition come from
 * its header map and are parsed into the facts, and the codings are copied as the engine read
 * them.
 */
#include "frontend/AnswerFacts.h"

#include "engine/HttpClient.h"
#include "engine/ResponseHead.h"
#include "frontend/OutputNaming.h"

CAnswerFacts ReadAnswerFacts(const CHttpClient& client) {
  CAnswerFacts facts;
  std::string value;
  // The name matches in any case, and the map holds only the first value sent under a name, so a
  // repeated Content-Type yields its first value.
  if (GetHeaderValue("Content-Type", value, client.m_Request->m_ResponseHeaders)) {
    ParseContentType(value.c_str(), facts);
  }
  value.clear();
  if (GetHeaderValue("Content-Disposition", value, client.m_Request->m_ResponseHeaders)) {
    ParseContentDisposition(value.c_str(), facts);
  }
  facts.m_ContentEncoding = client.GetContentEncoding();
  facts.m_ContentCodings = client.GetContentCodings();
  return facts;
}
