// Naming the output file: what a response head says about the body's type
// and name, the mapping of a media subtype to a file extension, and (in
// OutputNaming.cpp) the path built from them or from the URL,
// CImpBroxCmd::MakeOutputPathFile and CImpBroxCmd::GetOutputPathFile.
#ifndef ZELVORA_FRONTEND_OUTPUTNAMING_H
#define ZELVORA_FRONTEND_OUTPUTNAMING_H

#include <string>

struct CAnswerFacts;

// Splits a Content-Type value at every ";" and records its media type (the
// last part without "=") in answer.m_MediaType. Returns 1.
int ParseContentType(const char* value, CAnswerFacts& answer);
// One blank-trimmed part of a Content-Type value.
void ParseContentTypeItem(CAnswerFacts& answer, char* part);

// Splits a Content-Disposition value at every ";" and records its "name" and
// "filename" parameters in answer.m_DispositionName and
// answer.m_DispositionFileName, as sent. Returns 1.
int ParseContentDisposition(const char* value, CAnswerFacts& answer);
// One blank-trimmed part of a Content-Disposition value; may cut it at "=".
void ParseContentDispositionItem(CAnswerFacts& answer, char* part);

// The extension for the subtype of answer.m_MediaType (".png", ".html", ...),
// or the empty string.
std::string GetExtByContentType(const CAnswerFacts& answer);

// A name sent by the server made safe to use inside the target directory:
// only the text after its last "/" or "\", reserved characters and control
// bytes replaced by "_". Empty when nothing usable is left ("", "." or "..").
std::string CleanResponseFileName(const std::string& name);

#endif
