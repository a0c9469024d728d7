/*
 * Pairs each kind of authentication params with its protocol method, so callers need not name the
 * method text themselves.
 */
#include "AgentRequestBuilders.h"

#include "OxAgentRequest.h"

ClientRequest oxAuthenticationRequest(const AuthRequest &request)
{
    return agentRequest(AgentMethod::authentication, request);
}

ClientRequest oxDeviceCodeRequest(const DeviceCodeRequest &request)
{
    return agentRequest(AgentMethod::oauthDeviceCode, request);
}

ClientRequest oxDeviceTokenRequest(const AuthTokenRequest &request)
{
    return agentRequest(AgentMethod::oauthDeviceToken, request);
}
