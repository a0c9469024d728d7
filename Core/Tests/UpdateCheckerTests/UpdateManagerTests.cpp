#include "UpdateFixtures.h"

#include <UpdateChecker/DownloadManager.h>
#include <UpdateChecker/UpdateManager.h>

#include <Support/AgentServiceSupport/AgentControllerFixture.h>
#include <Support/AwaitHelpers.h>
#include <Support/FakeBackgroundServices/UnprivilegedRun.h>
#include <Support/HttpSupport/LoopbackHttpServer.h>
#include <Support/NamedRow.h>
#include <Support/TemporaryMainBundle.h>

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickWindow>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace UpdateTests;
using TestSupport::await;
using TestSupport::CannedReply;
using TestSupport::waitUntil;
using UpdateChecker::InstallStatus;

namespace {

const QString appName = QStringLiteral("ferrowinNavello");
const QString installedVersion = QStringLiteral("3.1.0");

// An answer to an update check that first announces the version at the address.
TestSupport::StandInAgent::Json announcing(const QString &version, const QString &distUrl)
{
    return {{"notifications", {{{"method", "ferrowin/new-version"},
                                {"params", {{"version", version.toStdString()}, {"distUrl", distUrl.toStdString()}}}}}},
            {"result", {{"result", true}}}};
}

// The manager over the stand-in agent, in a main bundle of the test's own that names the
// installed version, with an installed bundle and a host to replace in folders of the test's own.
class UpdateManagerTest : public ::testing::Test
{
protected:
    UpdateManagerTest()
    {
        mainBundle.writeInfo(QVariantMap{{QStringLiteral("APP_VERSION"), installedVersion},
                                         {QStringLiteral("HOST_APP_NAME"), appName}});
    }

    void SetUp() override
    {
        relaunch.emplace(installs.filePath(QStringLiteral("relaunched")), host.busName());
        QDir().mkpath(installs.filePath(QStringLiteral("Applications")));
        QFile::remove(UpdateManager::downloadTarget());
    }

    void TearDown() override { relaunch.reset(); }

    // Answers the first update check with a notification of the version and address, then
    // true; later checks with true alone.
    void announceOnCheck(const QString &version, const QString &distUrl)
    {
        answerCheck({announcing(version, distUrl), {{"result", {{"result", true}}}}});
    }

    void answerCheck(const TestSupport::StandInAgent::Json &behaviour)
    {
        agent.agent.setScript({{"methods", {{"ferrowin/check_update", behaviour}}}});
    }

    void startManager()
    {
        agent.startController();
        InstallerOptions options;
        options.appName = appName;
        options.applicationPath = installs.filePath(QStringLiteral("Applications/") + appName + QStringLiteral(".app"));
        options.publicKey = key.publicKey();
        options.hostBusName = host.busName();
        manager.emplace(*agent.service, options);
        manager->start([this](UpdateManager::InstallAction install) {
            installAction = std::move(install);
            ++installActionsHandedOver;
        });
    }

    // The check, and every notification the agent sent before answering it, have been handled
    // and the turn they queued for the window has run.
    void checkAndSettle()
    {
        manager->checkForUpdate();
        ASSERT_TRUE(agent.agent.waitForReceived("ferrowin/check_update"));
        await(agent.service->checkUpdate(false));
        QCoreApplication::processEvents();
    }

    // The check, and then its announcement offered: once the start's removal of an earlier
    // download has ended.
    void checkAndAwaitOffer()
    {
        checkAndSettle();
        ASSERT_TRUE(waitUntil([&] { return window().isShown() && state().hasNewVersion(); }));
    }

    UpdateWindowController &window() { return manager->windowController(); }
    UpdateChecker::UpdateWindowState &state() { return window().windowState(); }

    void serveSignedUpdate(const QString &version)
    {
        const QString archive = installs.filePath(QStringLiteral("served.tar.gz"));
        writeArchive(archive, bundleEntries(appName, version));
        key.sign(archive);
        QFile body(archive);
        QFile signature(archive + QStringLiteral(".minisig"));
        ASSERT_TRUE(body.open(QIODevice::ReadOnly) && signature.open(QIODevice::ReadOnly));
        server.on("GET", "/2.0.0/update.tar.gz", CannedReply::withStatus(200, body.readAll()));
        server.on("GET", "/2.0.0/update.tar.gz.minisig", CannedReply::withStatus(200, signature.readAll()));
    }

    QStringList errorLines() const { return agent.log->messagesContaining(QStringLiteral("[ERROR]")); }

    // Test programs run side by side under one home and one temporary folder, and a manager's
    // start removes the download and the extracted updates it finds there: each test has a home
    // of its own, its temporary folder too.
    QTemporaryDir home;
    TestSupport::ScopedEnvironment homeVariable{{"HOME", QFile::encodeName(home.path())}, {"TMPDIR", QFile::encodeName(home.path())}};
    TestSupport::TemporaryMainBundle mainBundle;
    TestSupport::AgentControllerFixture agent;
    TestSupport::LoopbackHttpServer server;
    QTemporaryDir installs;
    SigningKey key;
    FakeHost host;
    std::optional<RelaunchEnvironment> relaunch;
    std::optional<UpdateManager> manager;
    UpdateManager::InstallAction installAction;
    int installActionsHandedOver = 0;
};

} // namespace

TEST_F(UpdateManagerTest, readsTheInstalledVersionAndNameOnceAndFallsBackWithoutInfoPlist)
{
    startManager();
    EXPECT_EQ(manager->currentVersion(), installedVersion);
    EXPECT_EQ(manager->appName(), appName);

    QFile::remove(mainBundle.bundle().infoPlistPath());
    UpdateManager bare(*agent.service, InstallerOptions{});
    EXPECT_EQ(bare.currentVersion(), QStringLiteral("1.0.0"));
    EXPECT_EQ(bare.appName(), QStringLiteral("ferrowinNavello"));
}

TEST_F(UpdateManagerTest, anAnnouncementOfTheInstalledVersionShowsNothing)
{
    announceOnCheck(installedVersion, server.urlString(QStringLiteral("/2.0.0/update.tar.gz")));
    startManager();
    checkAndSettle();
    EXPECT_FALSE(window().isShown());
    EXPECT_FALSE(state().hasNewVersion());
    EXPECT_TRUE(errorLines().isEmpty()) << errorLines().join(u'\n').toStdString();
}

TEST_F(UpdateManagerTest, aCheckAnsweredFalseShowsTheUpToDateWindowWithTheInstalledVersion)
{
    answerCheck({{"result", {{"result", false}}}});
    startManager();
    manager->checkForUpdate();
    ASSERT_TRUE(waitUntil([&] { return window().isShown(); }));
    EXPECT_FALSE(state().hasNewVersion());
    EXPECT_EQ(state().version(), installedVersion);
}

TEST_F(UpdateManagerTest, aFailingCheckIsLoggedAndShowsNothing)
{
    answerCheck({{"error", {{"code", 1001}, {"message", "update service down"}}}});
    startManager();
    manager->checkForUpdate();
    ASSERT_TRUE(waitUntil([&] { return !agent.log->messagesContaining(QStringLiteral("checkForUpdate：")).isEmpty(); }));
    const QStringList lines = agent.log->messagesContaining(QStringLiteral("checkForUpdate："));
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("[ERROR]")));
    EXPECT_TRUE(lines[0].contains(QStringLiteral("update service down"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("function: UpdateManager::checkForUpdate ")));
    EXPECT_FALSE(window().isShown());
}

class UnsafeAddress : public UpdateManagerTest, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(UnsafeAddress, isLoggedAsInvalidAndShowsNothing)
{
    announceOnCheck(QStringLiteral("2.0.0"), QString::fromUtf8(GetParam()));
    startManager();
    checkAndSettle();
    const QStringList lines = agent.log->messagesContaining(QStringLiteral("invalid update url"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("[ERROR]")));
    EXPECT_TRUE(lines[0].contains(QStringLiteral("function: UpdateManager::start ")));
    EXPECT_FALSE(window().isShown());
}

INSTANTIATE_TEST_SUITE_P(Addresses, UnsafeAddress,
                         ::testing::Values("not an address", "", "http://updates.example.com/2.0.0/update.tar.gz",
                                           "ftp://127.0.0.1/update.tar.gz", "file:///tmp/update.tar.gz", "https:///no-host"));

TEST_F(UpdateManagerTest, aNewVersionIsOfferedDownloadedAndInstalledThroughTheOwnersAction)
{
    serveSignedUpdate(QStringLiteral("2.0.0"));
    announceOnCheck(QStringLiteral("2.0.0"), server.urlString(QStringLiteral("/2.0.0/update.tar.gz")));
    startManager();
    checkAndAwaitOffer();
    EXPECT_TRUE(state().hasNewVersion());
    EXPECT_EQ(state().version(), QStringLiteral("2.0.0"));
    EXPECT_EQ(state().status(), InstallStatus::start);

    state().pressOk();
    ASSERT_TRUE(waitUntil([&] { return state().status() == InstallStatus::downloadSuccess; }));
    EXPECT_EQ(state().downloadPercent(), QStringLiteral("100%"));
    EXPECT_TRUE(QFile::exists(UpdateManager::downloadTarget()));
    EXPECT_TRUE(QFile::exists(UpdateManager::downloadTarget() + QStringLiteral(".minisig")));
    EXPECT_FALSE(installAction);

    // A quick second press of "install" hands over no second installation.
    state().pressOk();
    state().pressOk();
    ASSERT_TRUE(waitUntil([&] { return bool(installAction); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(installActionsHandedOver, 1);
    EXPECT_FALSE(window().isShown());
    EXPECT_EQ(await(installAction()), InstallOutcome::installed);

    EXPECT_TRUE(host.waitForExit());
    EXPECT_EQ(relaunch->relaunchedVersion(), QByteArray("2.0.0"));
    QFile installed(installs.filePath(QStringLiteral("Applications/") + appName + QStringLiteral(".app/Contents/Info.plist")));
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    EXPECT_EQ(installed.readAll(), QByteArray("version 2.0.0"));
    EXPECT_FALSE(QFile::exists(UpdateManager::downloadTarget()));
    EXPECT_TRUE(errorLines().isEmpty()) << errorLines().join(u'\n').toStdString();
}

namespace {

// Keeps every worker of the process-wide thread pool busy until released, so that the file work
// handed to it waits, however fast the machine.
class HeldWorkers
{
public:
    HeldWorkers() : count_(QThreadPool::globalInstance()->maxThreadCount())
    {
        for (int worker = 0; worker < count_; ++worker)
            QThreadPool::globalInstance()->start([gate = gate_] {
                gate->held.release();
                gate->released.acquire();
            });
    }
    ~HeldWorkers() { release(); }
    HeldWorkers(const HeldWorkers &) = delete;
    HeldWorkers &operator=(const HeldWorkers &) = delete;

    bool holdEveryWorker() const
    {
        return waitUntil([&] { return gate_->held.available() == count_; });
    }

    void release()
    {
        gate_->released.release(std::exchange(count_, 0));
    }

private:
    // Shared with the workers, which may still be leaving it when this object goes.
    struct Gate
    {
        QSemaphore held;
        QSemaphore released;
    };
    std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
    int count_;
};

} // namespace

// A user who takes the offer the moment it shows, right after the start, keeps the download: the
// start's removal of an earlier run's download cannot come after it. The removal is held until
// the download is done, or until the manager has taken the announcement without offering it.
TEST_F(UpdateManagerTest, anOfferTakenAtOnceAfterTheStartIsInstalled)
{
    const QString archive = UpdateManager::downloadTarget();
    const QString signature = UpdateInstaller::signaturePath(archive);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(archive).path()));
    for (const QString &file : {archive, signature}) {
        QFile left(file);
        ASSERT_TRUE(left.open(QIODevice::WriteOnly) && left.write("left by a killed run") > 0);
    }
    serveSignedUpdate(QStringLiteral("2.0.0"));
    announceOnCheck(QStringLiteral("2.0.0"), server.urlString(QStringLiteral("/2.0.0/update.tar.gz")));
    HeldWorkers workers;
    ASSERT_TRUE(workers.holdEveryWorker());

    startManager();
    QObject::connect(&window(), &UpdateWindowController::shown, &window(), [this] { state().pressOk(); }, Qt::QueuedConnection);
    checkAndSettle();
    // An offer that shows while the removal waits is downloaded before the removal can run.
    ASSERT_TRUE(waitUntil([&] { return !state().hasNewVersion() || state().status() == InstallStatus::downloadSuccess; }));
    workers.release();

    ASSERT_TRUE(waitUntil([&] { return state().status() == InstallStatus::downloadSuccess; }));
    ASSERT_TRUE(waitUntil([&] { return !agent.log->messagesContaining(QStringLiteral("Removed the download: ") + signature).isEmpty(); }));
    EXPECT_TRUE(QFile::exists(archive));
    EXPECT_TRUE(QFile::exists(signature));
    state().pressOk();
    ASSERT_TRUE(waitUntil([&] { return bool(installAction); }));
    EXPECT_EQ(await(installAction()), InstallOutcome::installed);
    EXPECT_EQ(relaunch->relaunchedVersion(), QByteArray("2.0.0"));
    EXPECT_FALSE(QFile::exists(archive));
    EXPECT_FALSE(QFile::exists(signature));
    EXPECT_TRUE(errorLines().isEmpty()) << errorLines().join(u'\n').toStdString();
}

// A run that was killed leaves its staged copy beside the bundle, or a download that was never
// installed.
TEST_F(UpdateManagerTest, startingRemovesWhatAnEarlierRunLeft)
{
    const QString bundle = installs.filePath(QStringLiteral("Applications/") + appName + QStringLiteral(".app"));
    const QString staged = bundle + QStringLiteral(".new-1a2b3c4d");
    ASSERT_TRUE(QDir().mkpath(bundle) && QDir().mkpath(staged + QStringLiteral("/Contents")));
    const QString archive = UpdateManager::downloadTarget();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(archive).path()));
    for (const QString &file : {archive, UpdateInstaller::signaturePath(archive)}) {
        QFile left(file);
        ASSERT_TRUE(left.open(QIODevice::WriteOnly) && left.write("left by a killed run") > 0);
    }

    startManager();

    EXPECT_TRUE(waitUntil([&] {
        return !QFileInfo::exists(staged) && !QFileInfo::exists(archive) && !QFileInfo::exists(UpdateInstaller::signaturePath(archive));
    }));
    EXPECT_TRUE(QFileInfo(bundle).isDir());
}

TEST_F(UpdateManagerTest, aFailedDownloadIsLoggedAndClosingTheWindowReportsTheCancel)
{
    announceOnCheck(QStringLiteral("2.0.0"), server.urlString(QStringLiteral("/missing.tar.gz")));
    startManager();
    checkAndAwaitOffer();
    state().pressOk();
    ASSERT_TRUE(waitUntil([&] { return state().status() == InstallStatus::downloadFailed; }));
    EXPECT_EQ(agent.log->messagesContaining(QStringLiteral("message: 下载失败")).size(), 1);

    state().pressOk(); // disabled: closes the window only
    state().pressCancel();
    EXPECT_EQ(agent.log->messagesContaining(QStringLiteral("message: user cancel update")).size(), 1);
    EXPECT_FALSE(installAction);
    EXPECT_FALSE(QFile::exists(UpdateManager::downloadTarget()));
}

namespace {

struct SignatureRow
{
    const char *name;
    // Empty: the server has no signature.
    std::optional<CannedReply> reply;
    // The start of the logged failure.
    QString message;
};

using TestSupport::PrintTo;

class UnusableSignature : public UpdateManagerTest, public ::testing::WithParamInterface<SignatureRow>
{
};

} // namespace

// The archive came whole, but an update without its signature is of no use: neither is left in
// the download folder.
TEST_P(UnusableSignature, failsTheDownloadAndLeavesNeitherArchiveNorSignature)
{
    server.on("GET", "/2.0.0/update.tar.gz", CannedReply::withStatus(200, "an archive"));
    if (GetParam().reply)
        server.on("GET", "/2.0.0/update.tar.gz.minisig", *GetParam().reply);
    announceOnCheck(QStringLiteral("2.0.0"), server.urlString(QStringLiteral("/2.0.0/update.tar.gz")));
    startManager();
    checkAndAwaitOffer();
    state().pressOk();

    ASSERT_TRUE(waitUntil([&] { return state().status() != InstallStatus::downloading; }));
    EXPECT_EQ(state().status(), InstallStatus::downloadFailed);
    const QStringList failures = agent.log->messagesContaining(QStringLiteral("message: ") + GetParam().message);
    EXPECT_EQ(failures.size(), 1) << errorLines().join(u'\n').toStdString();
    const QString archive = UpdateManager::downloadTarget();
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(archive) && !QFile::exists(UpdateInstaller::signaturePath(archive)); }));
}

INSTANTIATE_TEST_SUITE_P(
    Signatures, UnusableSignature,
    ::testing::Values(SignatureRow{"missing", std::nullopt, QStringLiteral("下载失败")},
                      SignatureRow{"cutOff", CannedReply::droppedMidBody("untrusted comment: signature", 400), QStringLiteral("下载失败：")},
                      SignatureRow{"largerThanAnyMinisignFile", CannedReply::unannounced(QByteArray(64 * 1024 + 1, 'x')),
                                   QStringLiteral("下载失败：the download is larger than 65536 bytes")}),
    TestSupport::RowName());

namespace {

struct LinkRow
{
    const char *name;
    bool atSignature;
};

// Run as an ordinary user, as the product is: the superuser passes permission checks that the
// user's download meets.
class LinkInTheDownloadFolder : public TestSupport::UnprivilegedFixture<UpdateManagerTest>, public ::testing::WithParamInterface<LinkRow>
{
};

} // namespace

// A link where the download is saved is replaced by the download: the file it led to stays as it
// was, through the download and through the removal of the download when the user cancels.
TEST_P(LinkInTheDownloadFolder, isReplacedAndTheFileItLedToStaysAsItWas)
{
    if (ranElsewhere)
        return;
    serveSignedUpdate(QStringLiteral("2.0.0"));
    announceOnCheck(QStringLiteral("2.0.0"), server.urlString(QStringLiteral("/2.0.0/update.tar.gz")));
    const QString archive = UpdateManager::downloadTarget();
    const QString linkPath = GetParam().atSignature ? UpdateInstaller::signaturePath(archive) : archive;
    const QString usersFile = home.filePath(QStringLiteral("the user's file"));
    const QByteArray usersWords = "the user's own words\n";
    QFile users(usersFile);
    ASSERT_TRUE(users.open(QIODevice::WriteOnly) && users.write(usersWords) == usersWords.size());
    users.close();
    startManager();
    checkAndAwaitOffer();
    // Only now: the start removes whatever is at the download's path, a link too.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(archive).path()) && QFile::link(usersFile, linkPath));

    state().pressOk();
    ASSERT_TRUE(waitUntil([&] { return state().status() != InstallStatus::downloading; }));
    EXPECT_EQ(state().status(), InstallStatus::downloadSuccess);
    EXPECT_FALSE(QFileInfo(linkPath).isSymLink());
    EXPECT_GT(QFileInfo(linkPath).size(), 0);
    state().pressCancel();

    EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(archive) && !QFileInfo::exists(UpdateInstaller::signaturePath(archive)); }));
    ASSERT_TRUE(users.open(QIODevice::ReadOnly));
    EXPECT_EQ(users.readAll().toStdString(), usersWords.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Targets, LinkInTheDownloadFolder,
                         ::testing::Values(LinkRow{"atTheArchive", false}, LinkRow{"atTheSignature", true}), TestSupport::RowName());

TEST_F(UpdateManagerTest, anAnnouncementOrAStartDuringTheDownloadLeavesItAndTheWindowAsTheyAre)
{
    server.on("GET", "/2.0.0/update.tar.gz", CannedReply::stalled());
    server.on("GET", "/2.0.0/update.tar.gz.minisig", CannedReply::withStatus(200, "a signature"));
    answerCheck({announcing(QStringLiteral("2.0.0"), server.urlString(QStringLiteral("/2.0.0/update.tar.gz"))),
                 {{"result", {{"result", true}}}},
                 announcing(QStringLiteral("2.0.1"), server.urlString(QStringLiteral("/2.0.1/update.tar.gz"))),
                 {{"result", {{"result", true}}}}});
    startManager();
    checkAndAwaitOffer();
    state().pressOk();
    ASSERT_TRUE(waitUntil([&] { return server.stalledCount() == 1; }));

    checkAndSettle();
    EXPECT_EQ(state().version(), QStringLiteral("2.0.0"));
    EXPECT_EQ(state().status(), InstallStatus::downloading);
    state().pressOk();

    server.answerStalled(CannedReply::withStatus(200, "an archive"));
    // Every download that started has ended, and so has said what it asked the server for.
    ASSERT_TRUE(waitUntil([&] {
        return state().status() != InstallStatus::downloading
               && DownloadManager::sharedNetwork().findChildren<QNetworkReply *>().isEmpty();
    }));
    EXPECT_EQ(state().status(), InstallStatus::downloadSuccess);
    EXPECT_EQ(state().version(), QStringLiteral("2.0.0"));
    EXPECT_EQ(server.requestsTo(QStringLiteral("/2.0.0/update.tar.gz")).size(), 1);
    EXPECT_TRUE(server.requestsTo(QStringLiteral("/2.0.1/update.tar.gz")).isEmpty());
    QFile archive(UpdateManager::downloadTarget());
    ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
    EXPECT_EQ(archive.readAll(), QByteArray("an archive"));
}

TEST_F(UpdateManagerTest, laterReportsTheCancelAndUpToDateAfterwardsReusesTheWindow)
{
    // The first check announces an older version, the one that settles it answers true, the
    // third answers that nothing is newer.
    const TestSupport::StandInAgent::Json older = {
        {"notifications", {{{"method", "ferrowin/new-version"},
                            {"params", {{"version", "0.9.0"}, {"distUrl", "https://updates.example.com/0.9.0/update.tar.gz"}}}}}},
        {"result", {{"result", true}}}};
    answerCheck({older, {{"result", {{"result", true}}}}, {{"result", {{"result", false}}}}});
    startManager();
    checkAndAwaitOffer();
    QQuickWindow *offered = window().window();
    EXPECT_EQ(state().version(), QStringLiteral("0.9.0"));

    state().pressCancel();
    EXPECT_FALSE(window().isShown());
    EXPECT_EQ(state().status(), InstallStatus::start);
    const QStringList cancelled = agent.log->messagesContaining(QStringLiteral("user cancel update"));
    ASSERT_EQ(cancelled.size(), 1);
    EXPECT_TRUE(cancelled[0].contains(QStringLiteral("function: UpdateManager::start ")));

    manager->checkForUpdate();
    ASSERT_TRUE(waitUntil([&] { return window().isShown(); }));
    EXPECT_EQ(window().window(), offered);
    EXPECT_FALSE(state().hasNewVersion());
    EXPECT_EQ(state().version(), installedVersion);
    EXPECT_FALSE(installAction);
}
