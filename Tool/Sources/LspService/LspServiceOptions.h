#pragma once

#include "AgentLocation.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QProcessEnvironment>
#include <QUrl>

#include <chrono>
#include <functional>

// What the agent controller is made with; the defaults are the product's.
struct LspServiceOptions
{
    using EnvironmentProvider = std::function<QCoro::Task<QProcessEnvironment>()>;
    using OpenDocumentsProvider = std::function<QList<QUrl>()>;

    static constexpr std::chrono::milliseconds defaultHealthCheckPeriod = std::chrono::seconds(10);

    // The user's login environment (LoginEnvironment).
    static EnvironmentProvider loginEnvironment();
    // The list of the process-wide DocumentManager.
    static OpenDocumentsProvider sharedOpenDocuments();

    // Where the agent executable is.
    AgentLocation location = AgentLocation();
    // The environment each agent starts with.
    EnvironmentProvider environment = loginEnvironment();
    // The documents a new agent is told about.
    OpenDocumentsProvider openDocuments = sharedOpenDocuments();
    // How long after start-up the agent is first checked, and then how often.
    std::chrono::milliseconds healthCheckPeriod = defaultHealthCheckPeriod;
};
