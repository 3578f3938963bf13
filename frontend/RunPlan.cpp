#include "frontend/RunPlan.h"

#include "engine/OutputPlace.h"
#include "frontend/ImpBroxCmd.h"

namespace {

RunOperation OperationOf(const CImpBroxCmd& cmd) {
  // A batch downloads every URL; -u and -head change nothing there.
  if (!cmd.m_BatchUrls.empty()) return RUN_DOWNLOAD;
  if (cmd.m_Upload) return RUN_UPLOAD;
  return cmd.m_OutputToFile ? RUN_DOWNLOAD : RUN_REQUEST;
}

}  // namespace

CRunPlan MakeRunPlan(const CImpBroxCmd& cmd) {
  CRunPlan plan;
  plan.m_Operation = OperationOf(cmd);
  plan.m_Batch = !cmd.m_BatchUrls.empty();
  if (plan.m_Operation == RUN_UPLOAD) {
    plan.m_Method = HTTP_METHOD_POST;
  } else if (plan.m_Operation == RUN_REQUEST && cmd.m_HeadOnly) {
    plan.m_Method = HTTP_METHOD_HEAD;
  } else {
    plan.m_Method = cmd.m_PostData ? HTTP_METHOD_POST : HTTP_METHOD_GET;
  }
  plan.m_SendData = plan.m_Operation != RUN_UPLOAD && plan.m_Method == HTTP_METHOD_POST;
  // An upload writes no output file: its answer is for the console.
  plan.m_BodyPlace = plan.m_Operation == RUN_DOWNLOAD ? BODY_TO_FILE : BODY_TO_CONSOLE;
  if (cmd.m_Origin) {
    plan.m_BodyForm = BODY_AS_SENT;
  } else if (cmd.m_Compress) {
    plan.m_BodyForm = BODY_COMPRESSED;
  }
  plan.m_ShowHead = !plan.m_Batch;
  const int toConsole = plan.m_BodyPlace == BODY_TO_CONSOLE;
  plan.m_StreamBody = toConsole && plan.m_BodyForm == BODY_AS_SENT;
  plan.m_ShowBodyAfter = toConsole && !plan.m_StreamBody;
  plan.m_ShowProgress = cmd.m_Progress && plan.m_Operation != RUN_REQUEST;
  plan.m_Resume = cmd.m_Append;
  return plan;
}

void PlaceOutput(CRunPlan& plan, const std::string& outputPath) {
  if (plan.m_BodyPlace == BODY_TO_CONSOLE || plan.m_Batch) return;
  // Links followed: a link to a pipe or a device is written through.
  const int other = LookAtOutputPath(outputPath.c_str()).LeadsToOutlet();
  plan.m_BodyPlace = other ? BODY_TO_PIPE_OR_DEVICE : BODY_TO_FILE;
}
