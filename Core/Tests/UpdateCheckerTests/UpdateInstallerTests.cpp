#include "UpdateFixtures.h"

#include <UpdateChecker/BundleArchive.h>
#include <UpdateChecker/InstallError.h>
#include <UpdateChecker/UpdateInstaller.h>

#include <Support/AwaitHelpers.h>
#include <Support/CapturingLogSink.h>
#include <Support/FakeBackgroundServices/TestBus.h>

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

#include <pwd.h>
#include <unistd.h>

using namespace UpdateTests;
using TestSupport::await;
using TestSupport::waitUntil;

namespace {

const QString appName = QStringLiteral("ferrowinNavello");

// An installed bundle in a folder of applications of the test's own, a downloaded archive
// beside it, the running host on the bus and a marker its relaunched program writes.
class InstallerTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        QDir().mkpath(root.filePath(QStringLiteral("Applications")));
        QDir().mkpath(root.filePath(QStringLiteral("Downloads")));
        QDir().mkpath(temp.filePath(QStringLiteral("tmp")));
        qputenv("UPDATE_TEST_MARKER", QFile::encodeName(marker()));
        qputenv("TMPDIR", QFile::encodeName(temp.filePath(QStringLiteral("tmp"))));
        // The installed version, laid out as the update lays out its own.
        const QString installedArchive = root.filePath(QStringLiteral("installed.tar.gz"));
        writeArchive(installedArchive, bundleEntries(appName, QStringLiteral("1.0.0")));
        ASSERT_TRUE(extractInto(installedArchive, root.filePath(QStringLiteral("Applications"))));
        installedBefore = snapshot(appPath());
        ASSERT_FALSE(installedBefore.isEmpty());
    }

    void TearDown() override
    {
        qunsetenv("UPDATE_TEST_MARKER");
        qunsetenv("TMPDIR");
    }

    static bool extractInto(const QString &archive, const QString &folder)
    {
        return BundleArchive::extract(archive, folder).isEmpty();
    }

    QString appPath() const { return root.filePath(QStringLiteral("Applications/") + appName + QStringLiteral(".app")); }
    QString archive() const { return root.filePath(QStringLiteral("Downloads/navello-temp.tar.gz")); }
    QString marker() const { return root.filePath(QStringLiteral("relaunched")); }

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
        options.hostBusName = host.busName();
        return options;
    }

    QStringList applicationsFolder() const { return QDir(root.filePath(QStringLiteral("Applications"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }
    QStringList extractionLeftovers() const { return QDir(temp.filePath(QStringLiteral("tmp"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }

    TestSupport::ScopedLogCapture log;
    QTemporaryDir root;
    QTemporaryDir temp;
    SigningKey key;
    FakeHost host;
    QMap<QString, QByteArray> installedBefore;
};

} // namespace

TEST_F(InstallerTest, aGoodArchiveQuitsTheHostSwapsTheBundleInRelaunchesItAndDeletesTheDownload)
{
    writeSignedUpdate(bundleEntries(appName, QStringLiteral("2.0.0")));

    await(UpdateInstaller(options()).mountAndInstall(archive()));

    EXPECT_TRUE(host.waitForExit());
    QDir expected(temp.filePath(QStringLiteral("expected")));
    ASSERT_TRUE(QDir().mkpath(expected.path()));
    writeArchive(temp.filePath(QStringLiteral("expected.tar.gz")), bundleEntries(appName, QStringLiteral("2.0.0")));
    ASSERT_TRUE(extractInto(temp.filePath(QStringLiteral("expected.tar.gz")), expected.path()));
    EXPECT_EQ(snapshot(appPath()), snapshot(expected.filePath(appName + QStringLiteral(".app"))));
    ASSERT_TRUE(waitUntil([&] { return QFile(marker()).size() > 0; }));
    QFile relaunched(marker());
    ASSERT_TRUE(relaunched.open(QIODevice::ReadOnly));
    EXPECT_EQ(relaunched.readAll(), QByteArray("2.0.0"));
    EXPECT_FALSE(QFile::exists(archive()));
    EXPECT_FALSE(QFile::exists(archive() + QStringLiteral(".minisig")));
    EXPECT_EQ(applicationsFolder(), QStringList{appName + QStringLiteral(".app")});
    EXPECT_TRUE(extractionLeftovers().isEmpty()) << extractionLeftovers().join(u' ').toStdString();
    EXPECT_TRUE(log->messagesContaining(QStringLiteral("[ERROR]")).isEmpty());
}

namespace {

struct RefusedCase
{
    const char *name;
    // Puts the download in place.
    std::function<void(InstallerTest &, const QString &archive, const SigningKey &key)> prepare;
    InstallerOptions (*adjust)(InstallerOptions);
};

} // namespace

class RefusedUpdate : public InstallerTest, public ::testing::WithParamInterface<RefusedCase>
{
};

TEST_P(RefusedUpdate, leavesTheInstalledBundleAndTheHostAlone)
{
    const QString bundle = appName + QStringLiteral(".app");
    GetParam().prepare(*this, archive(), key);

    InstallerOptions adjusted = GetParam().adjust ? GetParam().adjust(options()) : options();
    await(UpdateInstaller(adjusted).mountAndInstall(archive()));

    EXPECT_EQ(snapshot(appPath()), installedBefore);
    EXPECT_TRUE(host.isRunning());
    EXPECT_FALSE(QFile::exists(marker()));
    EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("x"))));
    EXPECT_EQ(applicationsFolder(), QStringList{bundle});
    EXPECT_TRUE(extractionLeftovers().isEmpty()) << extractionLeftovers().join(u' ').toStdString();
    EXPECT_EQ(log->messagesContaining(QStringLiteral("loadDmg error: ")).size(), 1);
    EXPECT_EQ(log->messagesContaining(QStringLiteral("InstallError.loadDmgFailed")).size(), 1);
}

namespace {

using Kind = ArchiveEntry::Kind;

void signedWith(InstallerTest &, const QString &archive, const SigningKey &key, QList<ArchiveEntry> entries)
{
    writeArchive(archive, entries);
    key.sign(archive);
}

QList<ArchiveEntry> goodBundleWith(ArchiveEntry extra)
{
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
                        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x01);
                        file.seek(0);
                        file.write(bytes);
                    },
                    nullptr},
        RefusedCase{"wrongKey",
                    [](InstallerTest &test, const QString &archive, const SigningKey &) {
                        const SigningKey other;
                        signedWith(test, archive, other, bundleEntries(appName, QStringLiteral("2.0.0")));
                    },
                    nullptr},
        RefusedCase{"noKeyConfigured",
                    [](InstallerTest &test, const QString &archive, const SigningKey &key) {
                        signedWith(test, archive, key, bundleEntries(appName, QStringLiteral("2.0.0")));
                    },
                    [](InstallerOptions options) {
                        options.publicKey.clear();
                        return options;
                    }},
        RefusedCase{"missingSignature",
                    [](InstallerTest &, const QString &archive, const SigningKey &) {
                        writeArchive(archive, bundleEntries(appName, QStringLiteral("2.0.0")));
                    },
                    nullptr},
        RefusedCase{"parentPath",
                    [](InstallerTest &test, const QString &archive, const SigningKey &key) {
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
                        signedWith(test, archive, key,
                                   goodBundleWith({appName + QStringLiteral(".app/up"), Kind::symlink, {}, QStringLiteral("../../x"), 0777}));
                    },
                    nullptr},
        RefusedCase{"specialFile",
                    [](InstallerTest &test, const QString &archive, const SigningKey &key) {
                        signedWith(test, archive, key, goodBundleWith({appName + QStringLiteral(".app/pipe"), Kind::fifo, {}, {}, 0644}));
                    },
                    nullptr}),
    [](const ::testing::TestParamInfo<RefusedCase> &info) { return info.param.name; });

TEST_F(InstallerTest, aSwapThatFailsAfterTheMoveRestoresTheInstalledBundle)
{
    writeSignedUpdate(bundleEntries(appName, QStringLiteral("2.0.0")));
    InstallerOptions failing = options();
    auto moves = std::make_shared<std::atomic<int>>(0);
    // The installed bundle moves aside; the new one's move into place fails.
    failing.moveFolder = [moves](const QString &from, const QString &to) {
        return ++*moves != 2 && QDir().rename(from, to);
    };

    await(UpdateInstaller(failing).mountAndInstall(archive()));

    EXPECT_GE(moves->load(), 3);
    EXPECT_EQ(snapshot(appPath()), installedBefore);
    EXPECT_EQ(applicationsFolder(), QStringList{appName + QStringLiteral(".app")});
    EXPECT_FALSE(QFile::exists(marker()));
    EXPECT_TRUE(extractionLeftovers().isEmpty());
    EXPECT_EQ(log->messagesContaining(QStringLiteral("copyApp error, copyOutputString:")).size(), 1);
    EXPECT_EQ(log->messagesContaining(QStringLiteral("InstallError.copyAppFailed")).size(), 1);
}

TEST_F(InstallerTest, anArchiveWithoutTheBundleQuitsNothing)
{
    writeSignedUpdate({{QStringLiteral("Other.app"), Kind::folder, {}, {}, 0755}});

    await(UpdateInstaller(options()).mountAndInstall(archive()));

    EXPECT_TRUE(host.isRunning());
    EXPECT_EQ(snapshot(appPath()), installedBefore);
    EXPECT_EQ(log->messagesContaining(QStringLiteral("InstallError.copyAppFailed")).size(), 1);
    EXPECT_TRUE(extractionLeftovers().isEmpty());
}

TEST_F(InstallerTest, anImageAlreadyGoneIsSaidOnStandardOutputAndTheRunEndsNormally)
{
    const UpdateInstaller installer(options());
    testing::internal::CaptureStdout();
    await(installer.deleteTempDmg(archive()));
    const std::string printed = testing::internal::GetCapturedStdout();

    EXPECT_EQ(QString::fromStdString(printed), QStringLiteral("文件不存在: ") + archive() + u'\n');
    EXPECT_TRUE(log->entries().isEmpty());
}

TEST_F(InstallerTest, noHostOnTheBusCountsAsQuit)
{
    InstallerOptions absent = options();
    absent.hostBusName = QStringLiteral("com.orvanta.navello.nobody.runs.this");
    await(UpdateInstaller(absent).quitApp(appName));
    EXPECT_TRUE(host.isRunning());
}

// A process of another user holding the host's bus name is no host of ours: it is not asked to
// quit, and the update stops there.
TEST(HostOfAnotherUser, isNotAskedToQuitAndTheInstallationStops)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "running the host as another user needs the superuser";
    const passwd *nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    TestSupport::OpenBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    // Set before anything in this process connects to the session bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    FakeHost host(nobody->pw_uid);
    TestSupport::ScopedLogCapture log;
    InstallerOptions options;
    options.appName = appName;
    options.hostBusName = host.busName();

    try {
        await(UpdateInstaller(options).quitApp(appName));
        ADD_FAILURE() << "the host of another user counted as quit";
    } catch (const InstallError &error) {
        EXPECT_EQ(error.kind(), InstallError::Kind::quitAppFailed);
    }
    EXPECT_EQ(log->messagesContaining(QStringLiteral("is owned by user %1").arg(nobody->pw_uid)).size(), 1);
    EXPECT_TRUE(host.isRunning());
    const QDBusReply<bool> stillOwned = bus.connection().interface()->isServiceRegistered(host.busName());
    EXPECT_TRUE(stillOwned.value());
}
