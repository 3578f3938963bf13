#include "frontend/EngineCallbacks.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/HttpClient.h"
#include "frontend/ConsoleDisplay.h"
#include "frontend/ImpBroxCmd.h"
#include "platform/Console.h"

ConsoleInfo g_ConsoleInfo = {0, 0};

int ProgressShown(const CImpBroxCmd& cmd) { return cmd.m_Plan.m_ShowProgress; }

void BeginProgressLine(const CImpBroxCmd& cmd) {
  g_ConsoleInfo.m_ProgressOpen = 0;
  if (ProgressShown(cmd)) SaveConsolePosition();
}

void CloseProgressLine() {
  ConsoleWrite("\r\n", 2);
  g_ConsoleInfo.m_ProgressOpen = 0;
}

void EndProgressLine() {
  if (g_ConsoleInfo.m_ProgressOpen) CloseProgressLine();
}

void SaveConsolePosition() { g_ConsoleInfo.m_Saved = ConsoleSaveCursor(); }

void OnResponseHead(CHttpClient* client, const char* headText, void* param) {
  CImpBroxCmd* cmd = static_cast<CImpBroxCmd*>(param);
  if (client == NULL || cmd == NULL) return;
  // What the answer says stays with the client: the drivers read it there
  // once the operation is over.
  const CRunPlan& plan = cmd->m_Plan;
  if (!plan.m_ShowHead) return;
  // Ends the line on which the upload's progress text stood.
  if (plan.m_Operation == RUN_UPLOAD && plan.m_ShowProgress) CloseProgressLine();
  if (headText != NULL) ConsoleWrite(headText, static_cast<uint32_t>(strlen(headText)));
  if (plan.m_ShowProgress) SaveConsolePosition();
}

void OnResponseData(CHttpClient* client, const char* data, int length, void* param) {
  (void)client;
  CImpBroxCmd* cmd = static_cast<CImpBroxCmd*>(param);
  if (cmd == NULL || data == NULL || length <= 0) return;
  if (cmd->m_Plan.m_StreamBody) {
    OutputStepByStep(static_cast<unsigned int>(length), data, cmd->m_Step, cmd->m_StepSize);
  }
}

void FormatProgressText(char* text, unsigned int size, int chunked, uint64_t total, uint64_t done) {
  if (text == NULL || size == 0) return;
  memset(text, 0, size);
  if (chunked) {
    snprintf(text, size, "chunked bytes %" PRIu64 " ", done);
  } else if (total == 0) {
    // No length was announced: a percentage has no meaning, show the count.
    snprintf(text, size, "bytes %" PRIu64 " ", done);
  } else {
    double percent = static_cast<double>(static_cast<int64_t>(done)) /
                     static_cast<double>(static_cast<int64_t>(total)) * 100.0;
    snprintf(text, size, "%0.2f%%", percent);
  }
}

void OnProgress(CHttpClient* client, uint64_t total, uint64_t done, void* param) {
  CImpBroxCmd* cmd = static_cast<CImpBroxCmd*>(param);
  if (client == NULL || cmd == NULL) return;
  if (!ProgressShown(*cmd)) return;
  // Off a terminal nothing was saved: the texts then follow one another.
  int restored = g_ConsoleInfo.m_Saved ? ConsoleRestoreCursor() : 0;
  char text[64];
  FormatProgressText(text, sizeof(text), client->m_Request->m_Chunked, total, done);
  ConsoleWrite(text, static_cast<uint32_t>(strlen(text)));
  g_ConsoleInfo.m_ProgressOpen = 1;
  // A shorter text must not leave the tail of a longer one behind.
  if (restored) ConsoleClearToLineEnd();
}
