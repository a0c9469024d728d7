#pragma once

#include "AcceptCompletionRequest.h"
#include "AgentMethods.h"

#include <Utils/JsonSupport.h>

#include <QString>

#include <concepts>

// A notification to the agent: its params record, its method and its params on the wire.
template<typename T>
concept OxNotificationProtocol = requires(const T &wrapper) {
    typename T::Request;
    { T::method() } -> std::same_as<QString>;
    { wrapper.params() } -> std::same_as<nlohmann::json>;
};

// The report of an accepted suggestion.
struct OxAcceptCompletion
{
    using Request = AcceptCompletionRequest;

    const AcceptCompletionRequest requestBody;

    static QString method() { return QString::fromLatin1(AgentMethod::acceptCompletion); }
    nlohmann::json params() const { return requestBody; }
};
