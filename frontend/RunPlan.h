// What a run does, worked out once from the options after the command line
// is read: the request's method, where the answer's body goes, in which form,
// whether it is shown and whether the output file is resumed. The drivers,
// the callbacks and the calls into the engine read this plan and decide
// none of it again.
#ifndef ZELVORA_FRONTEND_RUNPLAN_H
#define ZELVORA_FRONTEND_RUNPLAN_H

#include <string>

#include "engine/HttpTypes.h"

class CImpBroxCmd;

enum RunOperation {
  RUN_REQUEST,   // one request whose answer is held in memory for the console
  RUN_DOWNLOAD,  // the body of every 2xx answer goes to a file (each file of a batch)
  RUN_UPLOAD     // a file sent as multipart form data; the answer for the console
};

enum BodyPlace {
  BODY_TO_CONSOLE,        // shown on the standard output
  BODY_TO_FILE,           // a regular file, named and settled after the transfer
  BODY_TO_PIPE_OR_DEVICE  // a pipe or a device (a link to one too): written, never moved
};

enum BodyForm {
  BODY_DECODED,     // its codings undone
  BODY_COMPRESSED,  // de-chunked, its codings kept (-compress)
  BODY_AS_SENT      // every byte as it came, chunk framing included (-origin)
};

// The defaults are the plan of a run without options: a GET whose answer
// is shown on the console, head and decoded body.
struct CRunPlan {
  RunOperation m_Operation = RUN_REQUEST;
  // The method of a request or download; an upload is always a POST. "-d"
  // given means POST, whatever its data, empty included; "-head" makes a
  // HEAD of a request shown on the console only.
  HttpMethod m_Method = HTTP_METHOD_GET;
  // 1 when the post data goes with the request (a POST).
  int m_SendData = 0;
  // 1 for a numbered batch: every URL downloaded over one kept connection.
  int m_Batch = 0;
  BodyPlace m_BodyPlace = BODY_TO_CONSOLE;
  BodyForm m_BodyForm = BODY_DECODED;
  // 1 when answers' heads are printed (a single run).
  int m_ShowHead = 1;
  // 1 when the body goes to the console piece by piece while it arrives
  // (as sent); it is then not shown again after the transfer.
  int m_StreamBody = 0;
  // 1 when the body is shown on the console from memory after the transfer.
  int m_ShowBodyAfter = 1;
  // 1 when progress texts are shown: for a file's body or an upload.
  int m_ShowProgress = 0;
  // 1 when an output file that holds data is resumed where it stands.
  int m_Resume = 0;
};

// The plan of the options in cmd, as read by ParseCommandLine.
CRunPlan MakeRunPlan(const CImpBroxCmd& cmd);

// Tells a pipe or a device at the output path from a file, once the path is
// known; only for a plan whose body goes to a file.
void PlaceOutput(CRunPlan& plan, const std::string& outputPath);

#endif
