#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

// Installs the communication bridge as a per-user launch agent: writes the agent's property list
// into ~/Library/LaunchAgents, loads it with the launchctl of the program table (on Linux our
// stand-in, which turns it into a D-Bus activation file), records the application's build number,
// removes a property list left by an older naming, and can unload and remove the agent again.
// A value; it keeps no state of its own.
class LaunchAgentManager
{
public:
    // A run of launchctl that ended with a status other than 0; the text is what it wrote on its
    // standard output, or "Unknown error.".
    class E : public std::runtime_error
    {
    public:
        explicit E(const std::optional<QString> &errorDescription);
        const std::optional<QString> &errorDescription() const { return errorDescription_; }

    private:
        std::optional<QString> errorDescription_;
    };

    // A file of the agent that could not be made or removed, or launchctl that could not start.
    class FileError : public std::runtime_error
    {
    public:
        using std::runtime_error::runtime_error;
    };

    LaunchAgentManager(QString serviceIdentifier, QString executablePath, QString bundleIdentifier);

    // The bridge's agent of the running bundle: base + ".CommunicationBridge", the program
    // Contents/Applications/CommunicationBridge, the base as associated bundle identifier. Made
    // anew on every call.
    static LaunchAgentManager makeLaunchAgentManager();
    // Installs and loads the bridge's agent unless its property list exists and names this
    // bundle's program, as does (on Linux) the activation file our launchctl made of it: an agent
    // of another place is one a moved or other copy of the product left. Throws an exception
    // whose what() is the text a user sees.
    static QCoro::Task<void> setupLaunchAgentIfMissing();

    const QString lastLaunchAgentVersionKey = QStringLiteral("LastLaunchAgentVersion");
    const QString serviceIdentifier;
    const QString executablePath;
    const QString bundleIdentifier;

    // ~/Library/LaunchAgents/<serviceIdentifier>.plist
    QString launchAgentPath() const;
    // The property list's text, the three values escaped for XML.
    QByteArray propertyList() const;

    // Writes the property list (replacing any file or link there), loads it, stores the build number. A
    // failed load removes the written file again, so the next start tries anew.
    QCoro::Task<void> setupLaunchAgent() const;
    // Removes the property list of the older naming ("XPCService" for "ExtensionService"); never
    // fails.
    void removeObsoleteLaunchAgent() const;
    // Unloads the agent and deletes its property list.
    QCoro::Task<void> removeLaunchAgent() const;

private:
    // Reads files: runs on a worker thread.
    bool isInstalled() const;
};
