#pragma once

#include "AgentMethods.h"
#include "CheckUpdateRequest.h"
#include "CheckUpdateResponse.h"
#include "CompletionRequest.h"
#include "CompletionsResponse.h"
#include "LanguageServer/ClientRequest.h"
#include "LogoutRequest.h"
#include "LogoutResponse.h"
#include "PkceOauthRequest.h"
#include "PkceOauthResponse.h"
#include "SetRuntimeEndpointRequest.h"
#include "SetRuntimeEndpointResponse.h"

#include <Utils/JsonCodable.h>

#include <concepts>

// An agent request that knows the record of its answer: what the typed request path awaits.
template<typename T>
concept OxRequestProtocol = JsonCodable<typename T::Response> && requires(const T &wrapper) {
    { wrapper.request() } -> std::same_as<ClientRequest>;
};

// The request of the agent's method with the params record as the JSON value that goes on the
// wire; absent optional members have no key.
template<typename Record>
ClientRequest agentRequest(const char *method, const Record &params)
{
    return ClientRequest::custom(QString::fromLatin1(method), nlohmann::json(params));
}

// A params record paired with the record of its answer.
template<typename Body, typename Answer, const char *Method>
struct OxAgentRequest
{
    using Response = Answer;

    const Body requestBody;

    ClientRequest request() const { return agentRequest(Method, requestBody); }
};

using OxPkceOauth = OxAgentRequest<PkceOauthRequest, PkceOauthResponse, AgentMethod::pkceOauth>;
using OxLogout = OxAgentRequest<LogoutRequest, LogoutResponse, AgentMethod::logout>;
using OxSetRuntimeEndpoint = OxAgentRequest<SetRuntimeEndpointRequest, SetRuntimeEndpointResponse, AgentMethod::setRuntimeEndpoint>;
using OxCheckUpdate = OxAgentRequest<CheckUpdateRequest, CheckUpdateResponse, AgentMethod::checkUpdate>;
using OxCompletions = OxAgentRequest<CompletionRequest, CompletionsResponse, AgentMethod::streamCompletions>;
