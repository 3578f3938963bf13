// What an answer's head says that the front end names and keeps a body by:
// its media type, the names of its Content-Disposition and its codings. Read
// from the client once the operation is over (ReadAnswerFacts), from that
// answer alone; nothing of an earlier answer carries over.
#ifndef ZELVORA_FRONTEND_ANSWERFACTS_H
#define ZELVORA_FRONTEND_ANSWERFACTS_H

#include <string>

#include "engine/ContentEncoding.h"

class CHttpClient;

struct CAnswerFacts {
  // The Content-Type's media type, without parameters (ParseContentType).
  std::string m_MediaType;
  // The Content-Disposition's "name" and "filename" parameters, as sent
  // (ParseContentDisposition).
  std::string m_DispositionName;
  std::string m_DispositionFileName;
  // The Content-Encoding list, and its codings as the engine read them.
  std::string m_ContentEncoding;
  ContentCodingList m_ContentCodings;
};

// The facts of the client's last answer; all empty before any answer.
CAnswerFacts ReadAnswerFacts(const CHttpClient& client);

#endif
