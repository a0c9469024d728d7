#pragma once

#include <Logger/LogSite.h>
#include <Platform/Bundle.h>

#include <QString>

// Where the agent executable is: in the running bundle's Contents/Resources, under a name made
// from the machine's architecture, and nowhere else. Neither PATH nor the working folder is
// searched, since a program found there could be anyone's.
class AgentLocation
{
public:
    explicit AgentLocation(Platform::Bundle bundle = Platform::Bundle::main(), QString machine = machineName());

    // The kernel's machine name (uname), such as "x86_64" or "aarch64".
    static QString machineName();
    // "x64" for a machine name that holds "_64", the machine name unchanged otherwise.
    static QString architecture(const QString &machine);
    // "language-server-macos-" + the architecture.
    static QString executableName(const QString &machine);

    // The agent's path. Logs "platform" + the architecture at info, as written at the caller's
    // site; throws LspServiceError (agentExecutableMissing) when the bundle has no such file.
    QString executablePath(const LogSite &site = std::source_location::current()) const;

private:
    Platform::Bundle bundle_;
    QString machine_;
};
