#include "frontend/BatchDownload.h"

#include <cstdio>

#include "engine/EarlierFile.h"
#include "engine/HttpClient.h"
#include "engine/OutputPlace.h"
#include "engine/PathSegment.h"
#include "frontend/EngineCallbacks.h"
#include "frontend/ImpBroxCmd.h"
#include "frontend/OutputBackup.h"
#include "frontend/PathCheck.h"
#include "frontend/RunRequests.h"
#include "platform/FileSystem.h"
#include "platform/Interrupt.h"

std::string GetBatchFileName(const std::string& url) {
  std::string name = LastSegment(url, "/");
  ReplaceReservedChars(name);
  return name;
}

int DoBatchDownload(CHttpClient& client, CImpBroxCmd& cmd) {
  // Its response text receives the error pages of statuses outside 2xx.
  CRunRequests requests(client, cmd);
  // An interrupt stops the batch after the file under way, which the failed
  // download leaves absent, so the next run fetches it again.
  for (size_t i = 0; i < cmd.m_BatchUrls.size() && !InterruptRequested(); ++i) {
    const std::string& url = cmd.m_BatchUrls[i];
    printf("Download \"%s\"......", LastSegment(url, "/").c_str());
    const std::string name = GetBatchFileName(url);
    std::string path = JoinPath(cmd.m_BatchDir, name);
    // A name another run holds, or whose earlier file a run that did not
    // finish left aside (maybe the only copy), is never written.
    const OutputPrepared named = CheckOutputName(path);
    if (named == OUTPUT_IN_USE) {
      printf("failed(being written by another run).\r\n");
      continue;
    }
    if (named == OUTPUT_BACKUP_FOUND) {
      printf("failed(\"%s\" is left from a run that did not finish).\r\n",
             CEarlierFile::AsideName(name).c_str());
      continue;
    }
    const OutputPlace place = LookAtOutputPath(path.c_str());
    // A link, even one to nothing, is somebody's: never written through.
    if (place.m_Leads == PATH_FILE || place.m_Link) {
      printf("ok(exist).\r\n");
      continue;
    }
    BeginProgressLine(cmd);
    if (!requests.Download(url, path)) {
      printf("failed.\r\n");
      continue;
    }
    if (!client.IsSuccess()) {
      printf("failed(%d)\r\n", client.m_Request->m_StatusCode);
      continue;
    }
    // The last progress text stands for "ok".
    if (ProgressShown(cmd)) {
      CloseProgressLine();
    } else {
      printf("ok\r\n");
    }
  }
  return 1;
}
