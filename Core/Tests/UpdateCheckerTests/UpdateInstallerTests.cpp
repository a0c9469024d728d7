#include "UpdateFixtures.h"

#include <Platform/Bundle.h>
#include <Platform/ProcessEndWatch.h>
#include <UpdateChecker/HostApplication.h>
#include <UpdateChecker/InstallError.h>
#include <UpdateChecker/UpdateInstaller.h>

#include <Support/AwaitHelpers.h>
#include <Support/CapturingLogSink.h>
#include <Support/FakeBackgroundServices/TestBus.h>
#include <Support/FakeBackgroundServices/UnprivilegedRun.h>
#include <Support/NamedRow.h>
#include <Support/QtPrinters.h>

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>

#include <pwd.h>
#include <unistd.h>

using namespace UpdateTests;
using TestSupport::await;
using TestSupport::waitUntil;

namespace {

// The LookAlike rows spell this name out in their entries, so a change here has to be made there
// as well.
const QString appName = QStringLiteral("ferrowinNavello");

// An installed bundle in a folder of applications of the test's own, a downloaded archive
// beside it, the running host on the bus and a marker its relaunched program writes.
class InstallerTest : public ::testing::Test
{
public:
    // The host options are asked for here and not in a constructor, so that a derived fixture's
    // override is the one called.
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        QDir().mkpath(root.filePath(QStringLiteral("Applications")));
        QDir().mkpath(root.filePath(QStringLiteral("Downloads")));
        // TMPDIR points to this subfolder rather than to temp itself, so files a test puts
        // directly into temp do not count as leftovers of an extraction.
        QDir().mkpath(temp.filePath(QStringLiteral("tmp")));
        host.emplace(hostOptions());
        // Needs the host's bus name, so the host comes first. From here on, programs started by
        // the test process inherit the variables.
        relaunch.emplace(marker(), host->busName());
        // The installed version, laid out as the update lays out its own.
        const QString installedArchive = root.filePath(QStringLiteral("installed.tar.gz"));
        // Going through the same archive writer and extraction as an update gives the installed
        // bundle the same kinds and modes, so snapshots of the two differ by version alone.
        writeArchive(installedArchive, bundleEntries(appName, QStringLiteral("1.0.0")));
        ASSERT_TRUE(extractInto(installedArchive, root.filePath(QStringLiteral("Applications"))));
        installedBefore = snapshot(appPath());
        // An empty snapshot would equal that of a folder that is gone, and the later comparisons
        // would prove nothing.
        ASSERT_FALSE(installedBefore.isEmpty());
    }

    // Asks the host holding the name to quit while the folders it runs in still exist. In a test
    // that left the first host running, that is the first host. After a SetUp that stopped early
    // the optional is empty and nothing happens.
    void TearDown() override { relaunch.reset(); }

    // How the running host behaves.
    virtual FakeHostOptions hostOptions() const { return {}; }

    bool hostIsOnTheBus() const { return relaunch->hostIsOnTheBus(); }
    QByteArray relaunchedVersion() const { return relaunch->relaunchedVersion(); }

    // The clean-up that the next start of the product runs, started from the bundle; its renames
    // through the function when one is given.
    static void startAgainFrom(const QString &bundle, std::function<bool(const QString &from, const QString &to)> moveFolder = {})
    {
        // The main bundle path belongs to the whole process. It is set before the options are read
        // from it, and the guard resets it even when await throws, so that the next test does not
        // inherit it.
        Platform::Bundle::setMainBundlePath(bundle);
        const auto mainBundleRestored = qScopeGuard([] { Platform::Bundle::setMainBundlePath({}); });
        InstallerOptions options = InstallerOptions::fromRunningBundle(appName);
        options.moveFolder = std::move(moveFolder);
        // The temporary installer lives until the end of the statement, and so for as long as
        // await waits for its task.
        await(UpdateInstaller(options).removeLeftovers());
    }

    void expectTheNewVersionStartedWithNothingLeft()
    {
        // Comes first because it waits for the started program to fill the marker.
        EXPECT_EQ(relaunchedVersion(), QByteArray("2.0.0"));
        EXPECT_FALSE(QFile::exists(archive()));
        EXPECT_EQ(applicationsFolder(), QStringList{appName + QStringLiteral(".app")});
        EXPECT_TRUE(extractionLeftovers().isEmpty()) << extractionLeftovers().join(u' ').toStdString();
        EXPECT_TRUE(log->messagesContaining(QStringLiteral("[ERROR]")).isEmpty());
    }

    static bool extractInto(const QString &archive, const QString &folder)
    {
        // extractArchive answers with the reason for a failure, so empty means that the whole
        // archive was read.
        return extractArchive(archive, folder).isEmpty();
    }

    QString appPath() const { return root.filePath(QStringLiteral("Applications/") + appName + QStringLiteral(".app")); }
    QString archive() const { return root.filePath(QStringLiteral("Downloads/navello-temp.tar.gz")); }
    QString marker() const { return root.filePath(QStringLiteral("relaunched")); }

    // The signature covers the bytes as they are on disk, so the archive has to be complete before
    // it is signed.
    void writeSignedUpdate(const QList<ArchiveEntry> &entries)
    {
        writeArchive(archive(), entries);
        key.sign(archive());
    }

    InstallerOptions options() const
    {
        InstallerOptions options;
        options.appName = appName;
        options.applicationPath = appPath();
        options.publicKey = key.publicKey();
        options.hostBusName = host->busName();
        return options;
    }

    // Hidden entries are listed too, so a leftover with a leading dot would be noticed. The list
    // comes sorted by name, which lets tests compare it with a literal list.
    QStringList applicationsFolder() const { return QDir(root.filePath(QStringLiteral("Applications"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }
    QStringList extractionLeftovers() const { return QDir(temp.filePath(QStringLiteral("tmp"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }

    // Members are built in this order and destroyed in reverse: the log captures from before the
    // first of the others until after the last. The initializer of temporaryFolder reads temp, so
    // temp has to stay above it. host and relaunch are optional because SetUp makes them.
    TestSupport::ScopedLogCapture log;
    QTemporaryDir root;
    QTemporaryDir temp;
    SigningKey key;
    std::optional<FakeHost> host;
    std::optional<RelaunchEnvironment> relaunch;
    TestSupport::ScopedEnvironment temporaryFolder{{"TMPDIR", QFile::encodeName(temp.filePath(QStringLiteral("tmp")))}};
    QMap<QString, QByteArray> installedBefore;
};

} // namespace

TEST_F(InstallerTest, aGoodArchiveQuitsTheHostSwapsTheBundleInRelaunchesItAndDeletesTheDownload)
{
    writeSignedUpdate(bundleEntries(appName, QStringLiteral("2.0.0")));

    EXPECT_EQ(await(UpdateInstaller(options()).mountAndInstall(archive())), InstallOutcome::installed);

    EXPECT_TRUE(host->waitForExit());
    // The reference is made by extracting the same entries into another folder. Snapshot keys are
    // relative to the bundle, so the two trees can be compared although they lie in different
    // places.
    QDir expected(temp.filePath(QStringLiteral("expected")));
    ASSERT_TRUE(QDir().mkpath(expected.path()));
    writeArchive(temp.filePath(QStringLiteral("expected.tar.gz")), bundleEntries(appName, QStringLiteral("2.0.0")));
    ASSERT_TRUE(extractInto(temp.filePath(QStringLiteral("expected.tar.gz")), expected.path()));
    EXPECT_EQ(snapshot(appPath()), snapshot(expected.filePath(appName + QStringLiteral(".app"))));
    expectTheNewVersionStartedWithNothingLeft();
    // The script writes its version before it turns into the host, so the name can appear later
    // than the marker and has to be waited for.
    EXPECT_TRUE(waitUntil([&] { return hostIsOnTheBus(); }));
    EXPECT_FALSE(QFile::exists(archive() + QStringLiteral(".minisig")));
}

namespace {

struct RefusedCase
{
    const char *name;
    // Puts the download in place.
    std::function<void(InstallerTest &, const QString &archive, const SigningKey &key)> prepare;
    // A plain function pointer, so a row gives a lambda without captures, or nullptr to run with
    // the fixture's options as they are.
    InstallerOptions (*adjust)(InstallerOptions);
};

using TestSupport::PrintTo;

} // namespace

class RefusedUpdate : public InstallerTest, public ::testing::WithParamInterface<RefusedCase>
{
};

// Every row has to end alike: bundle and host untouched, download and signature gone, nothing
// extracted left behind, and one error from the loading stage. A row whose archive was refused at
// a later stage would fail on the logged kind.
TEST_P(RefusedUpdate, leavesTheInstalledBundleAndTheHostAlone)
{
    const QString bundle = appName + QStringLiteral(".app");
    GetParam().prepare(*this, archive(), key);

    InstallerOptions adjusted = GetParam().adjust ? GetParam().adjust(options()) : options();
    EXPECT_EQ(await(UpdateInstaller(adjusted).mountAndInstall(archive())), InstallOutcome::notInstalled);

    EXPECT_EQ(snapshot(appPath()), installedBefore);
    EXPECT_FALSE(QFile::exists(archive()));
    EXPECT_FALSE(QFile::exists(archive() + QStringLiteral(".minisig")));
    EXPECT_TRUE(host->isRunning());
    // No marker means that no bundle's program was started, neither the new one nor the installed
    // one.
    EXPECT_FALSE(QFile::exists(marker()));
    // The file that the absolutePath row's extra entry would create if its path were followed.
    EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("x"))));
    EXPECT_EQ(applicationsFolder(), QStringList{bundle});
    EXPECT_TRUE(extractionLeftovers().isEmpty()) << extractionLeftovers().join(u' ').toStdString();
    // Exactly one of each: the reason is logged once and the failure's kind once. The kind shows
    // that the run stopped while loading, ahead of copying and quitting.
    EXPECT_EQ(log->messagesContaining(QStringLiteral("loadDmg error: ")).size(), 1);
    EXPECT_EQ(log->messagesContaining(QStringLiteral("InstallError.loadDmgFailed")).size(), 1);
}

namespace {

using Kind = ArchiveEntry::Kind;

// The key is a parameter because a row may sign with another key than the one the installer is
// given.
void signedWith(InstallerTest &, const QString &archive, const SigningKey &key, QList<ArchiveEntry> entries)
{
    writeArchive(archive, entries);
    key.sign(archive);
}

QList<ArchiveEntry> goodBundleWith(ArchiveEntry extra)
{
    // Everything but the added entry is a bundle that installs, so a refusal can be put down to
    // that entry alone.
    QList<ArchiveEntry> entries = bundleEntries(appName, QStringLiteral("2.0.0"));
    entries.append(std::move(extra));
    return entries;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(
    Archives, RefusedUpdate,
    ::testing::Values(
        RefusedCase{"tampered",
                    [](InstallerTest &test, const QString &archive, const SigningKey &key) {
                        signedWith(test, archive, key, bundleEntries(appName, QStringLiteral("2.0.0")));
                        QFile file(archive);
                        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                        QByteArray bytes = file.readAll();
                        // Flips the lowest bit of the middle byte after signing. With 601 bytes
                        // that is index 300; the length stays the same, so a comparison of sizes
                        // would not notice.
                        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x01);
                        // Reading left the position at the end, where the write would append a
                        // second copy instead of replacing the first.
                        file.seek(0);
                        file.write(bytes);
                    },
                    nullptr},
        RefusedCase{"wrongKey",
                    [](InstallerTest &test, const QString &archive, const SigningKey &) {
                        // A valid signature from a valid key, but not from the one in options().
                        // The pair's folder goes with this object; the signature beside the
                        // archive stays.
                        const SigningKey other;
                        signedWith(test, archive, other, bundleEntries(appName, QStringLiteral("2.0.0")));
                    },
                    nullptr},
        RefusedCase{"noKeyConfigured",
                    [](InstallerTest &test, const QString &archive, const SigningKey &key) {
                        signedWith(test, archive, key, bundleEntries(appName, QStringLiteral("2.0.0")));
                    },
                    [](InstallerOptions options) {
                        // Archive and signature match here. With no key to check them against, the
                        // update has to be refused rather than let through unchecked.
                        options.publicKey.clear();
                        return options;
                    }},
        RefusedCase{"missingSignature",
                    [](InstallerTest &, const QString &archive, const SigningKey &) {
                        writeArchive(archive, bundleEntries(appName, QStringLiteral("2.0.0")));
                    },
                    nullptr},
        // What removed the archive left its signature.
        RefusedCase{"signatureWithoutItsArchive",
                    [](InstallerTest &test, const QString &archive, const SigningKey &key) {
                        signedWith(test, archive, key, bundleEntries(appName, QStringLiteral("2.0.0")));
                        // The signature is now the only file there. The test still expects it to
                        // be gone afterwards, so it has to be cleaned up without its archive.
                        ASSERT_TRUE(QFile::remove(archive));
                    },
                    nullptr},
        RefusedCase{"parentPath",
                    [](InstallerTest &test, const QString &archive, const SigningKey &key) {
                        // Read into a folder directly inside the temporary folder, this path would
                        // land beside that folder, where the check for extraction leftovers would
                        // find it.
                        signedWith(test, archive, key, goodBundleWith({QStringLiteral("../x"), Kind::file, "outside", {}, 0644}));
                    },
                    nullptr},
        RefusedCase{"absolutePath",
                    [](InstallerTest &test, const QString &archive, const SigningKey &key) {
                        signedWith(test, archive, key, goodBundleWith({test.root.filePath(QStringLiteral("x")), Kind::file, "outside", {}, 0644}));
                    },
                    nullptr},
        RefusedCase{"linkToRoot",
                    [](InstallerTest &test, const QString &archive, const SigningKey &key) {
                        signedWith(test, archive, key,
                                   goodBundleWith({appName + QStringLiteral(".app/Contents/root"), Kind::symlink, {}, QStringLiteral("/"), 0777}));
                    },
                    nullptr},
        RefusedCase{"linkLeavingTheBundle",
                    [](InstallerTest &test, const QString &archive, const SigningKey &key) {
                        // From the bundle's root the first ".." is the folder the archive is read
                        // into and the second the one above it, so the target lies outside both.
                        signedWith(test, archive, key,
                                   goodBundleWith({appName + QStringLiteral(".app/up"), Kind::symlink, {}, QStringLiteral("../../x"), 0777}));
                    },
                    nullptr},
        RefusedCase{"linkLeavingThroughAnotherLink",
                    [](InstallerTest &test, const QString &archive, const SigningKey &key) {
                        // Taken as text, Contents/up/../.. leads back to the bundle's root and
                        // looks harmless. Followed on disk, up is itself a link to the bundle's
                        // root, so the two ".." after it climb to the extraction folder and then
                        // above it.
                        QList<ArchiveEntry> entries = goodBundleWith({appName + QStringLiteral(".app/escape"), Kind::symlink, {},
                                                                      QStringLiteral("Contents/up/../.."), 0777});
                        // Comes after the link that leads through it, so while "escape" is being
                        // read the path it names does not exist yet. A check of each link at the
                        // moment it is read would not see where it ends.
                        entries.append({appName + QStringLiteral(".app/Contents/up"), Kind::symlink, {}, QStringLiteral(".."), 0777});
                        signedWith(test, archive, key, entries);
                    },
                    nullptr},
        RefusedCase{"linkToABundleBesideTheBundle",
                    [](InstallerTest &test, const QString &archive, const SigningKey &key) {
                        QList<ArchiveEntry> entries = goodBundleWith({QStringLiteral("Other.app"), Kind::folder, {}, {}, 0755});
                        // From Contents, ../../ is the folder the archive is read into, so the
                        // target stays inside the extraction but outside the bundle. The rule
                        // tested is the bundle's border, not the extraction folder's.
                        entries.append({appName + QStringLiteral(".app/Contents/other"), Kind::symlink, {}, QStringLiteral("../../Other.app"), 0777});
                        signedWith(test, archive, key, entries);
                    },
                    nullptr},
        RefusedCase{"specialFile",
                    [](InstallerTest &test, const QString &archive, const SigningKey &key) {
                        // A named pipe carries no content, and opening one to read it can block,
                        // so a bundle may hold only files, folders and links.
                        signedWith(test, archive, key, goodBundleWith({appName + QStringLiteral(".app/pipe"), Kind::fifo, {}, {}, 0644}));
                    },
                    nullptr},
        RefusedCase{"pastTheSizeLimit",
                    [](InstallerTest &test, const QString &archive, const SigningKey &key) {
                        signedWith(test, archive, key, bundleEntries(appName, QStringLiteral("2.0.0")));
                    },
                    [](InstallerOptions options) {
                        // The bundle's contents pass this bound: "version 2.0.0" takes 13 bytes
                        // and would fit alone, but the program's script is longer than the 3 that
                        // are left.
                        options.limits.totalBytes = 16;
                        return options;
                    }}),
    TestSupport::RowName());

// The archive is well signed and reads without error, so loading succeeds and the lack of the
// expected bundle shows up at the copying stage. That stage therefore has to come before the host
// is asked to quit.
TEST_F(InstallerTest, anArchiveWithoutTheBundleQuitsNothing)
{
    writeSignedUpdate({{QStringLiteral("Other.app"), Kind::folder, {}, {}, 0755}});

    await(UpdateInstaller(options()).mountAndInstall(archive()));

    EXPECT_TRUE(host->isRunning());
    EXPECT_EQ(snapshot(appPath()), installedBefore);
    EXPECT_EQ(log->messagesContaining(QStringLiteral("InstallError.copyAppFailed")).size(), 1);
    EXPECT_TRUE(extractionLeftovers().isEmpty());
}

TEST_F(InstallerTest, anImageAlreadyGoneIsSaidOnStandardOutputAndTheRunEndsNormally)
{
    const UpdateInstaller installer(options());
    // The capture ends before the first expectation, so that failure messages are printed as
    // usual.
    testing::internal::CaptureStdout();
    await(installer.deleteTempDmg(archive()));
    const std::string printed = testing::internal::GetCapturedStdout();

    EXPECT_EQ(QString::fromStdString(printed), QStringLiteral("文件不存在: ") + archive() + u'\n');
    // The message goes to standard output alone; it is not an error and leaves no log entry.
    EXPECT_TRUE(log->entries().isEmpty());
}

TEST_F(InstallerTest, noHostOnTheBusCountsAsQuit)
{
    InstallerOptions absent = options();
    absent.hostBusName = QStringLiteral("com.orvanta.navello.nobody.runs.this");
    // The call has to return without an InstallError, which would fail the test. The fixture's
    // host, under another name, must not be taken for the absent one.
    await(UpdateInstaller(absent).quitApp(appName));
    EXPECT_TRUE(host->isRunning());
}

namespace {

struct LateQuitCase
{
    const char *name;
    // Stopped (SIGSTOP) until the installation has ended, rather than slow to quit.
    bool stopped;
};

} // namespace

// A host that has not quit by the end of the wait, because it is slow or stopped, stops the
// installation with nothing changed, and once it quits it is started again.
class HostQuittingLate : public InstallerTest, public ::testing::WithParamInterface<LateQuitCase>
{
public:
    // Given to the installer as its wait and used for the slow host's delay: 2000 ms * 3 / 2 is
    // 3000 ms, so the slow host quits one second after the wait is over. Changing this value keeps
    // the two in step.
    static constexpr std::chrono::milliseconds quitWait = std::chrono::seconds(2);

    FakeHostOptions hostOptions() const override
    {
        FakeHostOptions late;
        // Half as long again as the wait.
        if (!GetParam().stopped)
            late.quitDelay = quitWait * 3 / 2;
        // A stopped host keeps a delay of zero: once continued, it quits as soon as it gets to the
        // request.
        return late;
    }
};

TEST_P(HostQuittingLate, endsTheInstallationWithinTheWaitAndIsStartedAgainFromTheInstalledBundleOnceItQuits)
{
    writeSignedUpdate(bundleEntries(appName, QStringLiteral("2.0.0")));
    if (GetParam().stopped) {
        // The process stays alive and keeps its bus name but answers nothing. What is sent to it
        // waits until it is continued.
        ASSERT_EQ(::kill(pid_t(host->processId()), SIGSTOP), 0);
    }
    InstallerOptions waiting = options();
    waiting.hostExitTimeout = quitWait;

    EXPECT_EQ(await(UpdateInstaller(waiting).mountAndInstall(archive())), InstallOutcome::notInstalled);

    EXPECT_EQ(snapshot(appPath()), installedBefore);
    // The new copy, had one been put beside the bundle by then, is gone as well.
    EXPECT_EQ(applicationsFolder(), QStringList{appName + QStringLiteral(".app")});
    EXPECT_EQ(log->messagesContaining(QStringLiteral("InstallError.quitAppFailed")).size(), 1);
    if (GetParam().stopped) {
        // The installation has already returned here, so the restart checked below happens after
        // mountAndInstall has ended.
        ASSERT_EQ(::kill(pid_t(host->processId()), SIGCONT), 0);
    }
    // Has to come before the bus check: the old host holds the same name, and until it exits the
    // check would be true because of it.
    EXPECT_TRUE(host->waitForExit());
    // The marker tells which bundle was started: 1.0.0 is the installed one, 2.0.0 would be the
    // update that was given up.
    EXPECT_EQ(relaunchedVersion(), QByteArray("1.0.0"));
    EXPECT_TRUE(waitUntil([&] { return hostIsOnTheBus(); }));
}

INSTANTIATE_TEST_SUITE_P(Hosts, HostQuittingLate, ::testing::Values(LateQuitCase{"slow", false}, LateQuitCase{"stopped", true}),
                         TestSupport::RowName());

// A process of another user holding the host's bus name is no host of ours: it is not asked to
// quit, and the update stops there.
TEST(HostOfAnotherUser, isNotAskedToQuitAndTheInstallationStops)
{
    // Changing to another user in the child process takes the superuser, so an ordinary run skips
    // instead of failing.
    if (::getuid() != 0)
        GTEST_SKIP() << "running the host as another user needs the superuser";
    const passwd *nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    TestSupport::OpenBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    // The host is started on this test's own bus, and options.bus below points the installer to
    // the same one; on the session bus it would find nobody under the name, which counts as quit.
    FakeHost host({.user = nobody->pw_uid, .busAddress = bus.address()});
    TestSupport::ScopedLogCapture log;
    InstallerOptions options;
    options.appName = appName;
    options.hostBusName = host.busName();
    options.bus = bus.connection();

    try {
        await(UpdateInstaller(options).quitApp(appName));
        // Reached only when quitApp returns, which would mean that the foreign host was taken as
        // gone.
        ADD_FAILURE() << "the host of another user counted as quit";
    } catch (const InstallError &error) {
        EXPECT_EQ(error.kind(), InstallError::Kind::quitAppFailed);
    }
    EXPECT_EQ(log->messagesContaining(QStringLiteral("is owned by user %1").arg(nobody->pw_uid)).size(), 1);
    // Still running and still holding its name: the refusal came without a request to quit having
    // taken effect.
    EXPECT_TRUE(host.isRunning());
    const QDBusReply<bool> stillOwned = bus.connection().interface()->isServiceRegistered(host.busName());
    EXPECT_TRUE(stillOwned.value());
}

TEST_F(InstallerTest, aBundleLeftAsideIsPutBackAndWhatAnEarlierRunLeftIsRemovedAtTheNextStart)
{
    // An interrupted run's copies beside the bundle and its private folder, each with a folder
    // that its owner may not write.
    const auto leaveBehind = [](const QString &folder) {
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/Contents/locked")));
        QFile file(folder + QStringLiteral("/Contents/locked/file"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Removing a file takes write permission on its folder. Without it, an ordinary user's
        // clean-up has to change the mode of "locked" before it can empty it.
        ASSERT_TRUE(QFile::setPermissions(folder + QStringLiteral("/Contents/locked"), QFile::ReadOwner | QFile::ExeOwner));
    };
    // The names have the form of the updater's own: eight hex digits after ".new-" or ".old-", six
    // letters or digits after "navello-update-". The clean-up goes by that form, so other endings
    // would be left alone.
    leaveBehind(appPath() + QStringLiteral(".new-1a2b3c4d"));
    leaveBehind(temp.filePath(QStringLiteral("tmp/navello-update-Ab12Cd")));
    // A rollback could not put the installed bundle back; the product, the updater included, has
    // run from where it was set aside since.
    const QString aside = appPath() + QStringLiteral(".old-5e6f7a8b");
    ASSERT_TRUE(QDir().rename(appPath(), aside));

    startAgainFrom(aside);

    // One entry remains out of two: the copy named ".new-" was removed, and the one named ".old-"
    // was renamed to the installed path.
    EXPECT_EQ(applicationsFolder(), QStringList{appName + QStringLiteral(".app")});
    EXPECT_EQ(snapshot(appPath()), installedBefore);
    EXPECT_TRUE(extractionLeftovers().isEmpty()) << extractionLeftovers().join(u' ').toStdString();
    EXPECT_EQ(log->messagesContaining(QStringLiteral("Put the installed version back in its place from ") + aside).size(), 1);

    // Beside an installed bundle, one set aside is a leftover.
    leaveBehind(appPath() + QStringLiteral(".old-9c8d7e6f"));
    startAgainFrom(appPath());

    EXPECT_EQ(applicationsFolder(), QStringList{appName + QStringLiteral(".app")});
    EXPECT_EQ(snapshot(appPath()), installedBefore);
    // The log spans both starts. The first removed the ".new-" copy and the staging folder, the
    // second the ".old-" copy, which makes three; the bundle put back is not counted as removed.
    EXPECT_EQ(log->messagesContaining(QStringLiteral("Removed what an earlier update left: ")).size(), 3);
}

// Only the bundle the product runs from is known to start: a folder of the user's beside it,
// named much like one the updater sets aside, is neither put in its place nor taken for a
// leftover.
TEST_F(InstallerTest, theBundleRunningFromAsideIsPutBackAndAFolderNamedLikeItIsLeftAlone)
{
    const QString aside = appPath() + QStringLiteral(".old-1a2b3c4d");
    ASSERT_TRUE(QDir().rename(appPath(), aside));
    // "mine" is not eight hex digits, so this folder has to be left alone although it shares the
    // prefix.
    const QString usersFolder = appPath() + QStringLiteral(".old-mine");
    ASSERT_TRUE(QDir().mkpath(usersFolder + QStringLiteral("/Contents")));
    QFile usersFile(usersFolder + QStringLiteral("/Contents/notes"));
    ASSERT_TRUE(usersFile.open(QIODevice::WriteOnly) && usersFile.write("the user's") > 0);
    // Closing flushes the text to disk; otherwise the snapshot below could record an empty file
    // and differ from the later one.
    usersFile.close();
    const QMap<QString, QByteArray> usersBefore = snapshot(usersFolder);

    startAgainFrom(aside);

    EXPECT_EQ(applicationsFolder(), (QStringList{appName + QStringLiteral(".app"), appName + QStringLiteral(".app.old-mine")}));
    EXPECT_EQ(snapshot(appPath()), installedBefore);
    EXPECT_EQ(snapshot(usersFolder), usersBefore);
}

// What is in the old bundle's place cannot be moved (it was made immutable, or the disk fails):
// the product goes on running from where the old bundle was set aside, and none of it is removed.
TEST_F(InstallerTest, theBundleRunningFromAsideIsKeptWhenWhatIsInItsPlaceCannotBeMoved)
{
    const QString aside = appPath() + QStringLiteral(".old-1a2b3c4d");
    ASSERT_TRUE(QDir().rename(appPath(), aside));
    // A bundle folder without a program, standing for whatever occupies the installed path. It has
    // to be moved away before the old bundle can return.
    ASSERT_TRUE(QDir().mkpath(appPath() + QStringLiteral("/Contents")));
    const QMap<QString, QByteArray> neverStarted = snapshot(appPath());

    // Every rename reports failure and moves nothing, so the clean-up has to leave both folders
    // where they are.
    startAgainFrom(aside, [](const QString &, const QString &) { return false; });

    EXPECT_EQ(applicationsFolder(), (QStringList{appName + QStringLiteral(".app"), appName + QStringLiteral(".app.old-1a2b3c4d")}));
    // The running bundle carries the name of a leftover, yet it must not be removed as one while
    // the product runs from it.
    EXPECT_EQ(snapshot(aside), installedBefore);
    EXPECT_EQ(snapshot(appPath()), neverStarted);
    EXPECT_EQ(log->messagesContaining(QStringLiteral("Cannot put the installed version back in its place from ") + aside).size(), 1);
}

namespace {

// Where a look-alike is made.
enum class Place {
    // In the folder of the installed bundle.
    besideTheBundle,
    // In the temporary folder, where the updater reads archives into folders of its own.
    temporaryFolder,
};

struct LookAlikeCase
{
    const char *name;
    Place place;
    const char *entry;
    // What the entry is: a folder, a file, or a link to a folder elsewhere.
    Kind kind = Kind::folder;
};

} // namespace

// Names the updater never gives what it makes, close as they come to its own, are the user's:
// the clean-up at the next start keeps them and what they hold, while it removes its own beside
// them.
class LookAlike : public InstallerTest, public ::testing::WithParamInterface<LookAlikeCase>
{
public:
    QString folderOf(Place place) const
    {
        // The clean-up looks in both places: beside the bundle for copies set aside or not yet
        // moved in, and in TMPDIR for extraction folders.
        return place == Place::besideTheBundle ? root.filePath(QStringLiteral("Applications")) : temp.filePath(QStringLiteral("tmp"));
    }
};

TEST_P(LookAlike, isKeptByTheCleanUpAtTheNextStart)
{
    const QString place = folderOf(GetParam().place);
    const QString entry = QDir(place).filePath(QString::fromUtf8(GetParam().entry));
    // Lies outside both searched places, so it does not appear in the snapshot of either. Only the
    // link rows point to it.
    const QString elsewhere = root.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere + QStringLiteral("/Contents")));
    if (GetParam().kind == Kind::folder) {
        ASSERT_TRUE(QDir().mkpath(entry + QStringLiteral("/Contents")));
    } else if (GetParam().kind == Kind::symlink) {
        ASSERT_TRUE(QFile::link(elsewhere, entry));
    } else {
        QFile file(entry);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("the user's") > 0);
    }
    // Taken before the updater's own leftovers are made. Equality afterwards therefore proves two
    // things: the look-alike is unchanged, and the genuine leftovers are gone.
    const QMap<QString, QByteArray> placeBefore = snapshot(place);
    // For the link rows: a clean-up that followed the link would empty this folder while the link
    // itself might still be there.
    const QMap<QString, QByteArray> elsewhereBefore = snapshot(elsewhere);
    const QStringList ownLeftovers{appPath() + QStringLiteral(".new-9f8e7d6c"), temp.filePath(QStringLiteral("tmp/navello-update-Zy98Xw"))};
    for (const QString &own : ownLeftovers)
        ASSERT_TRUE(QDir().mkpath(own + QStringLiteral("/Contents")));

    startAgainFrom(appPath());

    EXPECT_EQ(snapshot(place), placeBefore);
    EXPECT_EQ(snapshot(elsewhere), elsewhereBefore);
    // Names the path that stayed, which a difference between two snapshots would not show at a
    // glance.
    for (const QString &own : ownLeftovers)
        EXPECT_FALSE(QFileInfo::exists(own)) << own.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Names, LookAlike,
    ::testing::Values(LookAlikeCase{"oldWithAWord", Place::besideTheBundle, "ferrowinNavello.app.old-mine"},
                      LookAlikeCase{"oldWithAVersion", Place::besideTheBundle, "ferrowinNavello.app.old-v1.2"},
                      LookAlikeCase{"oldWithAVersionOfTheIdsLength", Place::besideTheBundle, "ferrowinNavello.app.old-v1.2.3.4"},
                      LookAlikeCase{"oldWithAnIdAndMore", Place::besideTheBundle, "ferrowinNavello.app.old-1a2b3c4d.bak"},
                      LookAlikeCase{"oldWithAShortId", Place::besideTheBundle, "ferrowinNavello.app.old-1a2b3c4"},
                      LookAlikeCase{"newWithAWord", Place::besideTheBundle, "ferrowinNavello.app.new-draft"},
                      LookAlikeCase{"oldFileWithAWord", Place::besideTheBundle, "ferrowinNavello.app.old-notes.txt", Kind::file},
                      LookAlikeCase{"oldFileWithAnId", Place::besideTheBundle, "ferrowinNavello.app.old-1a2b3c4d", Kind::file},
                      LookAlikeCase{"newLinkWithAnId", Place::besideTheBundle, "ferrowinNavello.app.new-1a2b3c4d", Kind::symlink},
                      LookAlikeCase{"stagingWithAWord", Place::temporaryFolder, "navello-update-notes"},
                      LookAlikeCase{"stagingWithALongId", Place::temporaryFolder, "navello-update-Ab12Cd7"},
                      LookAlikeCase{"stagingWithAPoint", Place::temporaryFolder, "navello-update-Ab1.Cd"},
                      LookAlikeCase{"stagingFileWithAnId", Place::temporaryFolder, "navello-update-Ab12Cd", Kind::file},
                      LookAlikeCase{"stagingLinkWithAnId", Place::temporaryFolder, "navello-update-Ab12Cd", Kind::symlink}),
    TestSupport::RowName());

namespace {

// The installation as an ordinary user, for whom a folder can be out of reach.
using UnprivilegedInstallerTest = TestSupport::UnprivilegedFixture<InstallerTest>;

} // namespace

TEST_F(UnprivilegedInstallerTest, anApplicationsFolderThatCannotBeWrittenQuitsNothing)
{
    if (ranElsewhere)
        return;
    writeSignedUpdate(bundleEntries(appName, QStringLiteral("2.0.0")));
    const QString applications = root.filePath(QStringLiteral("Applications"));
    const QFile::Permissions writable = QFile::permissions(applications);
    // Qt reports the owner's write bit under both flags and sets it when either is given, so both
    // have to be cleared.
    ASSERT_TRUE(QFile::setPermissions(applications, writable & ~(QFile::WriteOwner | QFile::WriteUser)));

    const InstallOutcome outcome = await(UpdateInstaller(options()).mountAndInstall(archive()));
    // Restored ahead of the expectations, so that the temporary folder can be removed whatever
    // they find.
    QFile::setPermissions(applications, writable);

    EXPECT_EQ(outcome, InstallOutcome::notInstalled);
    EXPECT_TRUE(host->isRunning());
    EXPECT_EQ(snapshot(appPath()), installedBefore);
    EXPECT_EQ(applicationsFolder(), QStringList{appName + QStringLiteral(".app")});
    EXPECT_TRUE(extractionLeftovers().isEmpty()) << extractionLeftovers().join(u' ').toStdString();
    EXPECT_EQ(log->messagesContaining(QStringLiteral("copyApp error, copyOutputString:")).size(), 1);
    // The failure is that of the copying stage, which runs while the host is still up. An
    // unwritable folder thus costs the user no restart.
    EXPECT_EQ(log->messagesContaining(QStringLiteral("InstallError.copyAppFailed")).size(), 1);
}

TEST_F(UnprivilegedInstallerTest, aBundleWithAReadOnlyFolderInstallsAndLeavesNothingBehind)
{
    if (ranElsewhere)
        return;
    // The folder keeps its mode 0555 inside the bundle, both while the archive is read and when
    // the bundle is moved in. This runs as an ordinary user because modes do not hold back the
    // superuser.
    writeSignedUpdate(goodBundleWith({appName + QStringLiteral(".app/Contents/Resources/locked"), Kind::folder, {}, {}, 0555}));

    EXPECT_EQ(await(UpdateInstaller(options()).mountAndInstall(archive())), InstallOutcome::installed);

    EXPECT_TRUE(QFileInfo(appPath() + QStringLiteral("/Contents/Resources/locked")).isDir());
    expectTheNewVersionStartedWithNothingLeft();
}

namespace {

// The new bundle's program, as the update carries it.
enum class NewProgram {
    // Starts and becomes the host.
    good,
    // Cannot be started: it is not executable.
    cannotStart,
    // Ends with an error at once.
    endsAtOnce,
    // Runs on without ever taking the host's bus name; it writes its process id into the marker
    // file's name + ".hung".
    neverTakesItsName,
};

struct AfterQuitCase
{
    const char *name;
    // The renames that fail, counted from the first: the installed bundle aside, the new one into
    // place, then the way back.
    QList<int> failingMoves;
    // The defaults describe a rollback that works: a good new program, the old version back in
    // place. A row states only what differs.
    NewProgram newProgram = NewProgram::good;
    InstallOutcome outcome = InstallOutcome::rolledBack;
    // The version at the installed path once the installation has ended; empty for nothing there.
    QByteArray versionInPlace = "1.0.0";
};

} // namespace

class FailureAfterTheQuit : public UnprivilegedInstallerTest, public ::testing::WithParamInterface<AfterQuitCase>
{
public:
    // The installed path as the system names a process's working folder there.
    QString installedFolder() const
    {
        // The system shows a working folder with links resolved, so the parent is made canonical
        // before the comparison. The bundle's own path is not, because canonicalFilePath is empty
        // for a path that does not exist, and a failed rollback can leave it so.
        return QFileInfo(root.filePath(QStringLiteral("Applications"))).canonicalFilePath() + u'/' + appName + QStringLiteral(".app");
    }

    // The version a bundle's Info.plist names; empty without one.
    static QByteArray versionIn(const QString &bundle)
    {
        QFile info(bundle + QStringLiteral("/Contents/Info.plist"));
        // Cuts the first 8 characters, so "version 2.0.0" gives "2.0.0".
        return info.open(QIODevice::ReadOnly) ? info.readAll().mid(QByteArrayView("version ").size()) : QByteArray();
    }

    // A separate file, because relaunchedVersion() takes anything in the marker itself for a
    // version.
    QString hungProgramMarker() const { return marker() + QStringLiteral(".hung"); }

    // The program that never took its name was stopped; should it still run, it goes now.
    void expectTheHungProgramEnded()
    {
        ASSERT_TRUE(waitUntil([&] { return QFile(hungProgramMarker()).size() > 0; }));
        QFile said(hungProgramMarker());
        ASSERT_TRUE(said.open(QIODevice::ReadOnly));
        // The script writes its id and then execs sleep, which keeps that id, so this is the id of
        // the process still running.
        const qint64 processId = said.readAll().trimmed().toLongLong();
        // Text that is no number gives 0, and kill with 0 would signal the test's whole process
        // group.
        ASSERT_GT(processId, 0);
        Platform::ProcessEndWatch hung(processId);
        EXPECT_TRUE(waitUntil([&] { return hung.hasEnded(); }));
        if (!hung.hasEnded())
            ::kill(pid_t(processId), SIGKILL);
    }
};

TEST_P(FailureAfterTheQuit, startsTheInstalledBundleAgainByteForByte)
{
    if (ranElsewhere)
        return;
    QList<ArchiveEntry> entries = bundleEntries(appName, QStringLiteral("2.0.0"));
    // Finds the program by its path, not by its position, so the order in bundleEntries may
    // change.
    const auto program = std::find_if(entries.begin(), entries.end(),
                                      [](const ArchiveEntry &entry) { return entry.path.endsWith(QStringLiteral("/MacOS/") + appName); });
    ASSERT_NE(program, entries.end());
    switch (GetParam().newProgram) {
    case NewProgram::good:
        break;
    case NewProgram::cannotStart:
        // Without the execute bit the system refuses to start it, so the failure appears at the
        // start itself.
        program->mode = 0644;
        break;
    case NewProgram::endsAtOnce:
        // None of the replaced programs writes the marker, so a version found there later can only
        // come from the old bundle.
        program->content = "#!/bin/sh\nexit 1\n";
        break;
    case NewProgram::neverTakesItsName:
        program->content = "#!/bin/sh\necho $$ > \"$UPDATE_TEST_MARKER.hung\"\nexec sleep 600 </dev/null >/dev/null 2>&1\n";
        break;
    }
    writeSignedUpdate(entries);
    InstallerOptions failing = options();
    // Shared, so that copies of the function count on together; a count held by value would start
    // again in each copy. Atomic in case the renames run on another thread.
    auto moves = std::make_shared<std::atomic<int>>(0);
    failing.moveFolder = [moves, failingMoves = GetParam().failingMoves](const QString &from, const QString &to) {
        // The count goes up before it is compared, so the first rename is 1. A listed one returns
        // false without touching the disk; the others are real renames.
        return !failingMoves.contains(++*moves) && QDir().rename(from, to);
    };
    // Bounds the wait for a program that never takes its name, so that row ends soon after one
    // second.
    failing.hostStartTimeout = std::chrono::seconds(1);

    EXPECT_EQ(await(UpdateInstaller(failing).mountAndInstall(archive())), GetParam().outcome);
    if (GetParam().newProgram == NewProgram::neverTakesItsName)
        expectTheHungProgramEnded();

    // First the old host's exit, then the marker, then the name: asked earlier, the bus would
    // still show the host that is quitting.
    EXPECT_TRUE(host->waitForExit());
    EXPECT_EQ(relaunchedVersion(), QByteArray("1.0.0"));
    EXPECT_TRUE(waitUntil([&] { return hostIsOnTheBus(); }));
    // The old host runs in the bundle it was started from, wherever that is: whole.
    const QString running = relaunch->hostFolder();
    EXPECT_EQ(snapshot(running), installedBefore) << running.toStdString();
    EXPECT_EQ(QFileInfo(running).path(), QFileInfo(installedFolder()).path());
    // Checks both directions: after a rollback the host runs at the installed path, and after a
    // failed one it must not.
    EXPECT_EQ(running == installedFolder(), GetParam().outcome == InstallOutcome::rolledBack);
    // After a rollback both entries are the same name and collapse into one. With {2, 3} only the
    // ".old-" folder is expected. With {3} there are two, the new bundle in place and the old one
    // set aside.
    QStringList expected{QFileInfo(running).fileName()};
    if (!GetParam().versionInPlace.isEmpty())
        expected.append(appName + QStringLiteral(".app"));
    expected.removeDuplicates();
    expected.sort();
    EXPECT_EQ(applicationsFolder(), expected);
    EXPECT_EQ(versionIn(appPath()), GetParam().versionInPlace);
    EXPECT_TRUE(extractionLeftovers().isEmpty()) << extractionLeftovers().join(u' ').toStdString();
    EXPECT_FALSE(QFile::exists(archive()));
    // A failed rollback has its own message, which says where the old bundle is now.
    const QString said = GetParam().outcome == InstallOutcome::rolledBack ? QStringLiteral("put back and started again")
                                                                          : QStringLiteral("could not be put back in its place; it is at ");
    EXPECT_EQ(log->messagesContaining(said).size(), 1);

    // The next start, from the bundle the host runs from, leaves the old bundle in place, and the
    // host in it.
    startAgainFrom(running);

    EXPECT_EQ(applicationsFolder(), QStringList{appName + QStringLiteral(".app")});
    EXPECT_EQ(snapshot(appPath()), installedBefore);
    // A working folder is tied to the folder, not to its path. When the old bundle is renamed
    // back, the running host's folder reads as the installed path without a restart.
    EXPECT_EQ(relaunch->hostFolder(), installedFolder());
}

// Renames in order: 1 old aside, 2 new in, then the way back. {2} stops the new bundle, and rename
// 3 returns the old one. {2, 3} blocks that return too, so nothing is in place. {3} with a program
// that ends at once fails to move the new bundle out, so 2.0.0 stays there. The rows without
// failing renames roll back because the new program does not become the host.
INSTANTIATE_TEST_SUITE_P(Failures, FailureAfterTheQuit,
                         ::testing::Values(AfterQuitCase{"newBundleCannotMoveIn", {2}},
                                           AfterQuitCase{"newProgramCannotStart", {}, NewProgram::cannotStart},
                                           AfterQuitCase{"newProgramEndsAtOnce", {}, NewProgram::endsAtOnce},
                                           AfterQuitCase{"newProgramNeverTakesItsName", {}, NewProgram::neverTakesItsName},
                                           AfterQuitCase{"installedBundleCannotMoveBack", {2, 3}, NewProgram::good, InstallOutcome::rollbackFailed, {}},
                                           AfterQuitCase{"newBundleCannotMoveOut", {3}, NewProgram::endsAtOnce, InstallOutcome::rollbackFailed, "2.0.0"}),
                         TestSupport::RowName());
