#include "frontend/SingleRequest.h"

#include <cstdio>

#include "engine/EarlierFile.h"
#include "engine/HttpClient.h"
#include "frontend/AnswerFacts.h"
#include "frontend/ConsoleDisplay.h"
#include "frontend/EngineCallbacks.h"
#include "frontend/ErrorText.h"
#include "frontend/ImpBroxCmd.h"
#include "frontend/OutputBackup.h"
#include "frontend/RunRequests.h"
#include "platform/Console.h"
#include "platform/Interrupt.h"

namespace {

void PrintFailureText(int code, const std::string& host) {
  EndProgressLine();
  printf("Error: HTTP Session failed, ");
  if (code == HTTP_ERR_CONNECT) {
    printf("Can't connect remote host \"%s\".\r\n", host.c_str());
  } else {
    printf("%s.", GetErrorText(code));
  }
}

// 1 when the last download failed because its body did not decode (a write
// that failed is the file's fault, and says so in the session text).
int BodyNotDecoded(const CHttpClient& client) { return client.m_Request->m_DecodeFailed; }

// Says that the answer's body could not be decoded (with the encoding it
// came in) and that nothing was stored.
void PrintNotDecoded(const CHttpClient& answer) {
  EndProgressLine();
  printf("Error: The %s body could not be decoded; nothing was stored.\r\n",
         answer.GetContentEncoding().c_str());
}

// The same for a body meant for the console, of which nothing was shown.
void PrintBodyNotShown(const CHttpClient& answer) {
  printf("Error: The %s body could not be decoded.\r\n", answer.GetContentEncoding().c_str());
}

// "Error: HTTP Session failed, " and the words for the client's result code.
void PrintSessionFailure(CHttpClient& client) {
  PrintFailureText(client.m_Request->m_ErrorCode, client.GetHost());
}

}  // namespace

int DoSingleRequest(std::string& outputPath, CEarlierFile& earlier, CImpBroxCmd& cmd,
                    CHttpClient& client, const std::string& url) {
  const CRunPlan& plan = cmd.m_Plan;
  CRunRequests requests(client, cmd);
  int ok;
  const int toFile = plan.m_Operation == RUN_DOWNLOAD;
  // When -step pages the body on the console (an upload's answer too), the
  // terminal is in key mode from before the request is sent to the end of
  // the exchange: a key typed while the head or the body is still on its
  // way is taken unechoed, for the first prompt, as one typed at a prompt
  // is. Under -origin that holds the waits for the network between pages as
  // well.
  CConsoleKeyMode stepPaging(plan.m_BodyPlace == BODY_TO_CONSOLE &&
                             plan.m_Method != HTTP_METHOD_HEAD && cmd.m_Step);
  if (plan.m_Operation == RUN_UPLOAD) {
    printf("Upload %s......", cmd.m_UploadPath.c_str());
    BeginProgressLine(cmd);
    ok = client.Upload(url.c_str(), cmd.m_UploadPath.c_str(), requests.m_Response,
                       cmd.m_UploadCopy.get());
  } else if (toFile) {
    // The output may be the standard output itself: what was printed goes first.
    ConsoleFlush();
    ok = requests.Download(url, outputPath);
  } else {
    ok = requests.Request(url);
  }
  if (!ok) {
    // The engine has put the path back as it was: the earlier file follows.
    const int back = earlier.BringBack();
    if (toFile && BodyNotDecoded(client)) {
      PrintNotDecoded(client);
    } else {
      PrintSessionFailure(client);
      // Only the text for a refused connection ends its line.
      if (!back && client.m_Request->m_ErrorCode != HTTP_ERR_CONNECT) printf("\r\n");
    }
    if (!back) PrintEarlierFileKept(earlier);
    return 0;
  }
  if (ProgressShown(cmd)) CloseProgressLine();
  if (plan.m_BodyPlace == BODY_TO_CONSOLE) {
    // A body streamed as it came has been shown already.
    const int shown = !plan.m_ShowBodyAfter || OutputResponseBody(client, cmd);
    ConsoleFlush();
    if (!shown) {
      PrintBodyNotShown(client);
      return 0;
    }
    // Interrupted at a -step prompt: the run stopped before its end.
    return InterruptRequested() ? 0 : 1;
  }
  if (client.IsSuccess()) {
    if (!SettleOutputFile(outputPath, earlier, cmd, ReadAnswerFacts(client))) return 0;
    printf("Download: %s\r\n", outputPath.c_str());
    return 1;
  }
  return PutEarlierFileBack(earlier);
}
