#pragma once

#include <Support/AwaitHelpers.h>
#include <Support/ProcessProbes.h>
#include <Support/StandInAgent/StandInAgent.h>

#include <LspService/AgentLocation.h>
#include <Platform/Bundle.h>
#include <Platform/PropertyList.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace TestSupport {

// Links the program in (or copies it), since a program finds its bundle from its own path.
inline void placeProgram(const QString &source, const QString &target)
{
    if (::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0 && !QFile::copy(source, target))
        ADD_FAILURE() << "cannot place " << source.toStdString();
}

// A bundle laid out as the build lays out the product's, with the bridge, the extension service,
// our launchctl and the stand-in agent in their places and a bundle identifier base of its own,
// so that its bus names and settings are the test's alone. The programs are linked (or copied)
// in, since a program finds its bundle from its own path. Every process that still runs from the
// bundle is killed when it goes.
class ProductBundle
{
public:
    explicit ProductBundle(const QVariantMap &extraInfo = {})
    {
        QVariantMap info{{QStringLiteral("BUNDLE_IDENTIFIER_BASE"), base},
                         {QStringLiteral("CFBundleIdentifier"), base},
                         {QStringLiteral("APP_VERSION"), QStringLiteral("9.8.7")},
                         {QStringLiteral("CFBundleVersion"), QStringLiteral("42")}};
        info.insert(extraInfo);
        QDir contents(bundle.contentsPath());
        for (const char *folder : {"MacOS", "Resources", "Applications"})
            contents.mkpath(QString::fromLatin1(folder));
        QFile file(bundle.infoPlistPath());
        if (!file.open(QIODevice::WriteOnly) || file.write(*Platform::PropertyList::toXml(info)) < 0)
            ADD_FAILURE() << "cannot write the Info.plist";
        file.close();
        place(QStringLiteral(COMMUNICATION_BRIDGE_PATH), QStringLiteral("Applications/CommunicationBridge"));
        place(QStringLiteral(EXTENSION_SERVICE_PATH), QStringLiteral("Applications/ExtensionService"));
        place(QStringLiteral(LAUNCHCTL_STAND_IN_PATH), QStringLiteral("MacOS/launchctl"));
        place(StandInAgent::executablePath(), QStringLiteral("Resources/") + AgentLocation::executableName(AgentLocation::machineName()));
    }
    ~ProductBundle()
    {
        for (qint64 process : runningProcesses())
            ::kill(pid_t(process), SIGKILL);
        waitUntil([&] { return runningProcesses().isEmpty(); });
    }
    ProductBundle(const ProductBundle &) = delete;
    ProductBundle &operator=(const ProductBundle &) = delete;

    QString bridgeName() const { return base + QStringLiteral(".CommunicationBridge"); }
    QString serviceName() const { return base + QStringLiteral(".ExtensionService"); }
    QString program(const QString &inContents) const { return QDir(bundle.contentsPath()).filePath(inContents); }
    QString agentPath() const { return program(QStringLiteral("Resources/") + AgentLocation::executableName(AgentLocation::machineName())); }

    // The processes whose program lies in the bundle. A child one of them forked that has not yet
    // started its own program still shows its parent's, and is no second instance.
    QList<qint64> runningProcesses(const QString &inContents = {}) const
    {
        QList<qint64> found;
        const QString prefix = inContents.isEmpty() ? bundle.contentsPath() + QLatin1Char('/') : program(inContents);
        for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool isProcess = false;
            const qint64 process = entry.toLongLong(&isProcess);
            if (!isProcess)
                continue;
            const QString executable = programOf(process);
            if (!executable.startsWith(prefix))
                continue;
            // The state and the parent; nothing for a process that has ended meanwhile.
            const QList<QByteArray> status = processStatus(process);
            if (status.size() > 1 && status[0] != "Z" && programOf(status[1].toLongLong()) != executable)
                found.append(process);
        }
        return found;
    }

    const QString base = QStringLiteral("com.orvanta.navello.test.t") + QUuid::createUuid().toString(QUuid::Id128);
    // Beside the build, so that the programs can be hard links.
    QTemporaryDir folder{QStringLiteral(TEST_SCRATCH_FOLDER "/bundle-XXXXXX")};
    Platform::Bundle bundle{folder.filePath(QStringLiteral("Product.app"))};

private:
    void place(const QString &source, const QString &inContents) const { placeProgram(source, program(inContents)); }

    static QString programOf(qint64 process) { return QFileInfo(QStringLiteral("/proc/%1/exe").arg(process)).symLinkTarget(); }
};

// The process that owns the name on the bus, or 0.
inline qint64 ownerProcess(const QDBusConnection &bus, const QString &name)
{
    const QDBusReply<uint> reply = bus.interface()->servicePid(name);
    return reply.isValid() ? qint64(reply.value()) : 0;
}

inline QString ownerOf(const QDBusConnection &bus, const QString &name)
{
    const QDBusReply<QString> reply = bus.interface()->serviceOwner(name);
    return reply.isValid() ? reply.value() : QString();
}

// Delivers what the bus has already told this process (a name that left it, reported through
// queued events), so that a call made next finds the client knowing it.
inline void takeInBusEvents()
{
    for (int pass = 0; pass < 5; ++pass)
        QCoreApplication::processEvents();
}

} // namespace TestSupport
