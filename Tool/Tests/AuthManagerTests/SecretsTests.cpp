/*
 * Runs both sign-in flows, a token refresh and a sign-out with recognisable secrets in the
 * server's replies, then searches the settings file, the log files, the captured log and standard
 * output for each of them. Every stage that returns tokens is rejected once with the secrets in
 * the rejected reply, so the error paths handle them as well as the successful ones. Before the
 * search, assertions show that the rejections were logged and that the files hold what this run
 * wrote, so a clean result cannot come from looking in an empty place.
 */
#include "SignInFixture.h"

#include <AuthManager/OrvantaCloudAuthManager/OrvantaCloudAuthManager.h>
#include <AuthManager/OrvantaCloudAuthManager/Service/DomainService.h>
#include <Logger/FileLoggerImplementation.h>
#include <Logger/Logger.h>
#include <Logger/ProductConfiguration.h>

#include <QDirIterator>

namespace {

using namespace std::chrono_literals;
using TestSupport::await;
using TestSupport::CannedReply;
using TestSupport::RecordedRequest;
using TestSupport::SignInFixture;
using TestSupport::waitUntil;
using Json = SignInFixture::Json;

// Shared by both flows. A first poll that is rejected has to be followed by another before the
// waits below run out.
const PollingTimer::Timing fast{50ms, 10s};

// The first request to the path is rejected with the payload (credentials and all), every later
// one accepted with the other.
TestSupport::LoopbackHttpServer::Handler rejectedOnceThen(Json rejected, Json data)
{
    // The counter is shared because a handler may be copied, and all copies have to count the same
    // requests.
    auto calls = std::make_shared<int>(0);
    return [calls, rejected, data](const RecordedRequest &) {
        // The count goes up before it is compared: request 1 gives code 1 with the rejected
        // payload, and request 2 onwards gives the code 0 envelope.
        return CannedReply::json(++*calls == 1 ? QByteArray(Json{{"code", 1}, {"data", rejected}}.dump().c_str()) : SignInFixture::accepted(data));
    };
}

// Joins the contents of all log files, subfolders included, into one text for searching. The order
// of files does not matter for that, and a file that cannot be opened is left out.
QByteArray everyLogFile()
{
    QByteArray contents;
    QDirIterator files(FileLoggingLocation::path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            contents += file.readAll();
    }
    return contents;
}

TEST(SignInSecrets, NeverReachTheSettingsTheLogsOrStandardOutput)
{
    // Each value is different, so a failure tells which reply the leak came from. A secret added
    // to a reply below is only searched for if it is listed here too.
    const QStringList secrets{QStringLiteral("dc-SECRET-1"), QStringLiteral("at-SECRET-2"), QStringLiteral("rt-SECRET-3"),
                              QStringLiteral("st-SECRET-4"), QStringLiteral("at-SECRET-5"), QStringLiteral("rt-SECRET-6"),
                              QStringLiteral("at-SECRET-7"), QStringLiteral("rt-SECRET-8")};
    // Capturing starts before the fixture exists, so output from the setup and the agent's start
    // is searched as well.
    testing::internal::CaptureStdout();
    SignInFixture fixture(QStringLiteral("custom-hostname"));
    fixture.startAgent();
    const Json account{{"uid", "u1"}, {"nickname", "nick"}, {"lastLogin", true}};

    // The device code, rejected once with tokens in the reply.
    fixture.server.on("POST", QStringLiteral("/auth/device"),
                      CannedReply::json(SignInFixture::accepted(
                          Json{{"deviceCode", "dc-SECRET-1"}, {"verificationUriComplete", "https://sso.example.com/verify"}})));
    // The rejected reply carries the same tokens as the accepted one, so whatever is logged about
    // the rejection had live credentials at hand.
    fixture.server.on("POST", QStringLiteral("/auth/token"),
                      rejectedOnceThen(Json{{"accessToken", "at-SECRET-2"}, {"refreshToken", "rt-SECRET-3"}},
                                       Json{{"accessToken", "at-SECRET-2"}, {"refreshToken", "rt-SECRET-3"}, {"domain", "acme.example"}}));
    fixture.server.on("GET", QStringLiteral("/accounts"), CannedReply::json(SignInFixture::accepted(Json{{"accounts", {account}}})));
    {
        // The scope ends the service, and its polling with it, before the keychain is cleared.
        DomainService device(fixture.config, fixture.auth, fast);
        await(device.login());
        // Awaiting login() does not wait for the polling to finish, so the test waits for both the
        // flag and the stored session.
        ASSERT_TRUE(waitUntil([&] { return SignInFixture::isLogin() && SignInFixture::storedSession(); }));
    }
    // Without this the browser link flow would begin with the device code's session still stored.
    await(AccountKeychain().clearSession());

    // The browser link, its state rejected once with the state and tokens in the reply, then a refresh.
    fixture.config->setProductConfig(
        ProductConfig{fixture.config->productConfig()->endpoint, Authentication{QString(), AuthenticationType::externalLinkV2, QString(), {}}});
    fixture.server.on("POST", QStringLiteral("/plugin/auth/state"),
                      rejectedOnceThen(Json{{"state", "st-SECRET-4"}, {"authUrl", "https://sso.example.com/login"}},
                                       Json{{"state", "st-SECRET-4"}, {"authUrl", "https://sso.example.com/login"}}));
    fixture.server.on("GET", QStringLiteral("/plugin/auth/token"),
                      rejectedOnceThen(Json{{"accessToken", "at-SECRET-5"}, {"refreshToken", "rt-SECRET-6"}, {"state", "st-SECRET-4"}},
                                       Json{{"accessToken", "at-SECRET-5"}, {"refreshToken", "rt-SECRET-6"}, {"domain", "acme.example"}}));
    fixture.server.on("GET", QStringLiteral("/plugin/login/account"), CannedReply::json(SignInFixture::accepted(account)));
    fixture.server.on("POST", QStringLiteral("/plugin/auth/token/refresh"),
                      rejectedOnceThen(Json{{"accessToken", "at-SECRET-7"}, {"refreshToken", "rt-SECRET-8"}},
                                       Json{{"accessToken", "at-SECRET-7"}, {"refreshToken", "rt-SECRET-8"}}));
    {
        // The short refresh interval lets the ticks refresh the new session within the test.
        OrvantaCloudAuthManager manager(fixture.config, fixture.auth, {100ms, fast});
        EXPECT_TRUE(await(manager.login())) << "the first state is rejected";
        // The second state request is accepted, and the absence of a text means the sign-in
        // started without an error.
        EXPECT_EQ(await(manager.login()), std::nullopt);
        // Only the refresh reply contains rt-SECRET-8. Finding it stored shows that the sign-in
        // saved its session, that one refresh was rejected and that a later one succeeded.
        ASSERT_TRUE(waitUntil([&] {
            const std::shared_ptr<AuthenticatedSession> session = SignInFixture::storedSession();
            return session && session->refreshToken() == QStringLiteral("rt-SECRET-8");
        }));
    }

    // Signing out.
    await(fixture.service->logout());
    await(AccountKeychain().clearSession());
    sharedUserDefaults()->set(false, &UserDefaultPreferenceKeys::isLogin);
    // A marker logged last. Finding it in the files shows that the lines logged before it had
    // their chance to be written.
    Logger::service().info(QStringLiteral("end of the sign-in cycle"));
    // File logging may lag behind the calls, so the files are read only after pending lines are
    // written.
    FileLoggerImplementation::shared().waitUntilWritten();
    const QString printed = QString::fromStdString(testing::internal::GetCapturedStdout());

    QStringList journal;
    for (const TestSupport::CapturedLogEntry &entry : fixture.log->entries())
        journal.append(entry.message);
    ASSERT_FALSE(journal.filter(QStringLiteral("GetAuthStateDataAsync error")).isEmpty()) << "the rejections were logged";
    ASSERT_FALSE(journal.filter(QStringLiteral("doPostToken error")).isEmpty());
    ASSERT_FALSE(journal.filter(QStringLiteral("refreshToken error")).isEmpty());
    const QByteArray logFiles = everyLogFile();
    ASSERT_TRUE(logFiles.contains("end of the sign-in cycle"));
    QFile settingsFile(sharedUserDefaults()->filePath());
    ASSERT_TRUE(settingsFile.open(QIODevice::ReadOnly));
    const QByteArray settings = settingsFile.readAll();
    // Shows that the file being searched is the one that receives the sign-in state.
    ASSERT_TRUE(settings.contains("isLogin"));

    // Expectations rather than assertions, so one run reports every secret in every place it turns
    // up.
    for (const QString &secret : secrets) {
        EXPECT_FALSE(settings.contains(secret.toUtf8())) << secret.toStdString();
        EXPECT_FALSE(logFiles.contains(secret.toUtf8())) << secret.toStdString();
        EXPECT_TRUE(journal.filter(secret).isEmpty()) << secret.toStdString() << ": " << journal.filter(secret).join('\n').toStdString();
        EXPECT_FALSE(printed.contains(secret)) << secret.toStdString();
    }
}

} // namespace
