/*
 * Runs an agent on the Qt event loop, with the script an environment variable names or a
 * default-constructed one when that is unset or empty.
 */
#include "ScriptedAgent.h"

#include <QCoreApplication>

#include <cstdio>

// The stand-in language-server agent of the tests (README.md in the folder above).
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString scriptPath = qEnvironmentVariable("STAND_IN_AGENT_SCRIPT");
    AgentScript script;
    try {
        if (!scriptPath.isEmpty())
            script = AgentScript::load(scriptPath);
    } catch (const std::exception &error) {
        // Loading fails before the event loop starts, so the process ends at once with status 3.
        std::fprintf(stderr, "stand-in agent: %s\n", error.what());
        return 3;
    }
    ScriptedAgent agent(std::move(script), qEnvironmentVariable("STAND_IN_AGENT_LOG"));
    agent.start();
    return app.exec();
}
