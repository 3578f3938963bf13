/*
 * Sends a run's requests through one client: the constructor fixes the post data once, and
 * Download and Request reuse it with the plan's method.
 */
#include "frontend/RunRequests.h"

#include "engine/HttpClient.h"
#include "frontend/ImpBroxCmd.h"
#include "frontend/RequestData.h"

// m_Plan refers to cmd.m_Plan, so cmd must outlive this object.
CRunRequests::CRunRequests(CHttpClient& client, const CImpBroxCmd& cmd)
    : m_PostData(NULL), m_PostLength(0), m_Client(client), m_Plan(cmd.m_Plan) {
  if (m_Plan.m_Batch) client.AddHeader("Connection", "Keep-Alive");
  GetPostData(cmd, &m_PostData, &m_PostLength);
}

int CRunRequests::Download(const std::string& url, const std::string& path) {
  return m_Client.Download(url.c_str(), path.c_str(), m_Response, m_Plan.m_Method, m_PostData,
                           m_PostLength, m_Plan.m_BodyForm == BODY_AS_SENT);
}

int CRunRequests::Request(const std::string& url) {
  return m_Client.Request(m_Plan.m_Method, url.c_str(), m_Response, m_PostData, m_PostLength);
}
