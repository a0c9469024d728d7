#pragma once

#include <UpdateChecker/ExtractionLimits.h>

#include <Support/ScopedEnvironment.h>

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <optional>

namespace UpdateTests {

// One entry of a test archive.
struct ArchiveEntry
{
    enum class Kind { file, folder, symlink, hardlink, fifo };
    QString path;
    Kind kind = Kind::file;
    QByteArray content;
    // The path a link names: as the link reads for a symbolic link, an entry's path for a hard link.
    QString linkTarget;
    int mode = 0644;
};

// Writes a gzip-compressed tar archive with exactly these entries, names and modes unchanged.
void writeArchive(const QString &path, const QList<ArchiveEntry> &entries);

// Reads the archive file into the folder with BundleArchive: why not whole, or empty.
QString extractArchive(const QString &archivePath, const QString &folder, const ExtractionLimits &limits = {});

// The entries of a bundle "<appName>.app" whose program writes "<version>" into the file named
// by UPDATE_TEST_MARKER when it starts and then, when UPDATE_TEST_HOST names the stand-in host's
// program, becomes that host under the bus name UPDATE_TEST_HOST_NAME. Started detached, it keeps
// no output of the test's open, so that a host the test failed to stop cannot hold its runner.
QList<ArchiveEntry> bundleEntries(const QString &appName, const QString &version);

// While it lives, the environment under which a started bundle program (bundleEntries) reports
// its start into the marker file and becomes the stand-in host under the bus name; then the
// variables are as they were before, and a host such a program became has been asked to quit.
class RelaunchEnvironment
{
public:
    RelaunchEnvironment(const QString &marker, const QString &hostBusName);
    ~RelaunchEnvironment();
    RelaunchEnvironment(const RelaunchEnvironment &) = delete;
    RelaunchEnvironment &operator=(const RelaunchEnvironment &) = delete;

    // Whether a host holds the name on the session bus.
    bool hostIsOnTheBus() const;
    // The version whose program was started, once one was.
    QByteArray relaunchedVersion() const;
    // The working folder of the host that holds the name, as the system names it: the bundle a
    // relaunched program was started in, wherever that is now, or its path and " (deleted)".
    QString hostFolder() const;

private:
    // Within the wait for a task to end.
    static constexpr std::chrono::milliseconds hostQuitWait = std::chrono::seconds(5);

    QString marker_;
    QString hostBusName_;
    TestSupport::ScopedEnvironment variables_;
};

// Every file, folder and link below a folder, with contents and link targets: equal snapshots
// mean the same tree byte for byte.
QMap<QString, QByteArray> snapshot(const QString &folder);

// A signing key pair made with the minisign program for one test.
class SigningKey
{
public:
    SigningKey();
    // The base64 line the Info.plist carries.
    QString publicKey() const { return publicKey_; }
    // Writes "<file>.minisig".
    void sign(const QString &file) const;

private:
    QTemporaryDir folder_;
    QString publicKey_;
};

// How a stand-in host runs.
struct FakeHostOptions
{
    // The user it runs as; the test's own when none is given.
    std::optional<uint> user;
    // How long after it has answered "Quit" it quits.
    std::chrono::milliseconds quitDelay{0};
    // The bus it serves on; the session bus when empty.
    QString busAddress;
};

// The stand-in host application on a bus under a bus name of its own.
class FakeHost
{
public:
    explicit FakeHost(FakeHostOptions options = {});
    ~FakeHost();
    QString busName() const { return busName_; }
    qint64 processId() const { return process_.processId(); }
    bool isRunning() const { return process_.state() != QProcess::NotRunning; }
    // Runs the event loop until the host has ended.
    bool waitForExit();

private:
    QString busName_;
    QProcess process_;
};

} // namespace UpdateTests
