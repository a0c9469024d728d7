#include "ActivationBus.h"
#include "BusKeyring.h"
#include "RunningServices.h"
#include "SessionInTheKeyring.h"

#include <Keychain/Keychain.h>
#include <Support/NamedRow.h>
#include <Support/QtPrinters.h>

#include <QDBusVirtualObject>
#include <QTimer>

#include <atomic>
#include <csignal>

// The extension service's account calls over a keyring that answers late or not at all.
namespace {

using namespace TestSupport;
using Json = RunningServices::Json;

// The service's keychain waits, shortened in the product's proportions: an answer is awaited 5 s,
// a read the user may be unlocking the keyring for 2 min.
constexpr std::chrono::milliseconds answerWait{1500};
constexpr std::chrono::milliseconds promptWait = answerWait * 24;

QProcessEnvironment keychainWaits()
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("NAVELLO_KEYCHAIN_ANSWER_WAIT_MS"), QString::number(answerWait.count()));
    environment.insert(QStringLiteral("NAVELLO_KEYCHAIN_PROMPT_WAIT_MS"), QString::number(promptWait.count()));
    return environment;
}

std::string noAnswerText(std::chrono::milliseconds wait)
{
    return Keychain::Error::noAnswerWithin(wait).what();
}

// Notes the call's name when it ends, answered or failed, so that a test sees the order in which
// the answers came whenever it looks.
template<typename T>
QCoro::Task<T> notingTheEnd(QCoro::Task<T> call, QStringList &ended, QString name)
{
    try {
        T answer = co_await std::move(call);
        ended.append(name);
        co_return answer;
    } catch (...) {
        ended.append(name);
        throw;
    }
}

// Ends the service as a crash or a logout of the desktop would; the next call starts another.
void killService(const RunningServices &services)
{
    ::kill(pid_t(services.serviceProcess()), SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return services.serviceProcess() == 0; }));
    takeInBusEvents();
}

// A Secret Service that owns its name and takes every call without ever answering, as a hung
// keyring does.
class SilentSecretService : public QDBusVirtualObject
{
public:
    explicit SilentSecretService(QDBusConnection bus) : bus_(std::move(bus))
    {
        bus_.registerVirtualObject(QStringLiteral("/"), this, QDBusConnection::SubPath);
        bus_.registerService(QStringLiteral("org.freedesktop.secrets"));
    }
    ~SilentSecretService() override { bus_.unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree); }

    int calls() const { return calls_; }

    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &, const QDBusConnection &) override
    {
        ++calls_;
        return true;
    }

private:
    QDBusConnection bus_;
    std::atomic_int calls_ = 0;
};

TEST(KeychainCalls, AKeychainThatNeverAnswersFailsItsCallAloneAfterTheWait)
{
    ActivationBus bus;
    SilentSecretService secrets(bus.connection());
    RunningServices services(QStringLiteral("external-link-v2"), Json::object(), QString(), keychainWaits());
    // The service runs and admits this caller, so the two calls below reach it together.
    await(services.client->getXPCServiceVersion());

    QStringList ended;
    QCoro::Task<QString> account = notingTheEnd(services.client->getAccount(), ended, QStringLiteral("account"));
    QCoro::Task<XPCExtensionService::ServiceVersion> version =
        notingTheEnd(services.client->getXPCServiceVersion(), ended, QStringLiteral("version"));
    EXPECT_EQ(await(std::move(version)).version, QStringLiteral("9.8.7"));
    const std::string failure = failureOf(std::move(account));
    EXPECT_NE(failure.find(noAnswerText(answerWait)), std::string::npos) << failure;
    EXPECT_TRUE(waitUntil([&] { return secrets.calls() > 0; })) << "the keychain call reached the keyring";
    EXPECT_EQ(ended, (QStringList{QStringLiteral("version"), QStringLiteral("account")})) << "the service takes other calls while its keychain call waits";
}

// The keyring stops answering and the service ends before it answers again: the writes it did not
// carry out are answered false, and the sign-out still holds at the next start, when the keyring
// answers again and still holds the session.
TEST(KeychainCalls, WritesTheKeyringDidNotCarryOutFailAndASignOutHoldsWhenItAnswersAgain)
{
    ActivationBus bus;
    BusKeyring keyring;
    RunningServices services(QStringLiteral("external-link-v2"), Json::object(), QString(), keychainWaits());
    serveLastSignedInAccount(services.server);
    ASSERT_TRUE(await(services.client->setAccount(storedSession(), false)));

    keyring.stopAnswering();
    EXPECT_FALSE(await(services.client->setAccount(storedSession(), false)));
    EXPECT_FALSE(await(services.client->setAccount(QString(), true)));
    EXPECT_TRUE(await(services.client->logout())) << "the agent signed out";
    EXPECT_FALSE(isLogin());

    killService(services);
    keyring.answerAgain();
    const XPCExtensionService::LoginResult restored = await(services.client->loginFromLocal());
    EXPECT_FALSE(restored.success);
    EXPECT_EQ(restored.message, std::nullopt);
    EXPECT_EQ(await(services.client->getAccount()), QString());
    EXPECT_EQ(sessionInTheKeyring(), std::nullopt);
    EXPECT_TRUE(services.agent.receivedMessages("ferrowin/authentication").empty());
    EXPECT_FALSE(isLogin());

    // A later sign-in is kept again.
    EXPECT_TRUE(await(services.client->setAccount(storedSession(), false)));
    EXPECT_TRUE(sessionInTheKeyring());
}

// The keyring asks the user to unlock it when the service reads the stored session at start, and
// the user answers after 8 s of the 5 s the call waits: the call fails and says why, and the
// answer, when it comes, signs the user in without anything asked again.
TEST(KeychainCalls, AnUnlockAnsweredAfterTheWaitStillSignsTheUserIn)
{
    ActivationBus bus;
    BusKeyring keyring;
    RunningServices services(QStringLiteral("external-link-v2"), Json::object(), QString(), keychainWaits());
    serveLastSignedInAccount(services.server);
    ASSERT_TRUE(await(services.client->setAccount(storedSession(), false)));
    ASSERT_TRUE(sessionInTheKeyring());
    // A service that has read nothing yet runs before the keyring stops, so the wait is the
    // keychain's alone.
    killService(services);
    await(services.client->getXPCServiceVersion());

    keyring.stopAnswering();
    QCoro::Task<XPCExtensionService::LoginResult> restore = services.client->loginFromLocal();
    EXPECT_EQ(await(services.client->getXPCServiceVersion()).version, QStringLiteral("9.8.7")) << "other calls are answered";
    const std::string failure = failureOf(std::move(restore));
    EXPECT_NE(failure.find(noAnswerText(answerWait)), std::string::npos) << failure;
    QTimer::singleShot(answerWait * 3 / 5, [&keyring] { keyring.answerAgain(); });

    EXPECT_TRUE(waitUntil(isLogin, promptWait));
    EXPECT_TRUE(services.agent.waitForReceived("ferrowin/authentication"));
    EXPECT_TRUE(waitUntil([] { return sharedUserDefaults()->value(&UserDefaultPreferenceKeys::userName) == QStringLiteral("ada"); }));
}

// Another account than the one signed in, as a sign-in would hand it over.
QString anotherAccountsSession()
{
    Json session = Json::parse(storedSession().toStdString());
    session["userId"] = "u2";
    session["nickname"] = "grace";
    session["enterpriseName"] = "Other";
    session["accessToken"] = "at-other";
    session["refreshToken"] = "rt-other";
    return QString::fromStdString(session.dump());
}

// The account signed in with storedSession() is the one in force wherever a user or the next start
// finds it: the service's account, the names the window shows, the session in the keyring.
void expectTheStoredAccountInForce(const RunningServices &services)
{
    const Json account = Json::parse(await(services.client->getAccount()).toStdString());
    EXPECT_EQ(account.value("nickname", std::string()), "nick");
    EXPECT_EQ(sharedUserDefaults()->value(&UserDefaultPreferenceKeys::userName), QStringLiteral("nick"));
    EXPECT_EQ(sharedUserDefaults()->value(&UserDefaultPreferenceKeys::enterpriseName), QStringLiteral("Acme"));
    const std::optional<QString> stored = sessionInTheKeyring();
    ASSERT_TRUE(stored);
    EXPECT_EQ(Json::parse(stored->toStdString()).value("nickname", std::string()), "nick");
}

struct RefusingKeyring
{
    const char *name;
    void (BusKeyring::*refuse)();
    void (BusKeyring::*comeBack)();
};

using TestSupport::PrintTo;

class KeyringRefusal : public testing::TestWithParam<RefusingKeyring>
{
};

// The keyring cannot store another account's session: it is locked and cannot show its prompt, or
// it stops answering while the service stores and goes on with the store after the call was
// answered false. The account signed in before stays in force, now and after the service starts
// again.
TEST_P(KeyringRefusal, LeavesTheAccountSignedInBeforeInForce)
{
    ActivationBus bus;
    BusKeyring keyring;
    RunningServices services(QStringLiteral("external-link-v2"), Json::object(), QString(), keychainWaits());
    ASSERT_TRUE(await(services.client->setAccount(storedSession(), false)));
    // The service that meets the refusal holds no session yet: its read goes to the keyring,
    // behind what its keychain thread still does for the refused stores.
    killService(services);
    await(services.client->getXPCServiceVersion());

    (keyring.*GetParam().refuse)();
    // In a stopped keyring the second store waits in the keychain's thread behind the first.
    EXPECT_FALSE(await(services.client->setAccount(anotherAccountsSession(), false)));
    EXPECT_FALSE(await(services.client->setAccount(anotherAccountsSession(), false)));
    (keyring.*GetParam().comeBack)();
    {
        SCOPED_TRACE("the service that was refused");
        expectTheStoredAccountInForce(services);
    }

    killService(services);
    SCOPED_TRACE("the next service");
    expectTheStoredAccountInForce(services);
}

INSTANTIATE_TEST_SUITE_P(KeychainCalls, KeyringRefusal,
                         testing::Values(RefusingKeyring{"Locked", &BusKeyring::lock, &BusKeyring::unlock},
                                         RefusingKeyring{"Stopped", &BusKeyring::stopAnswering, &BusKeyring::answerAgain}),
                         TestSupport::RowName());

// The settings hold no text with NUL: a session whose nickname has one is not shown under the
// name of the session before it, and the call says that it was not set as given.
TEST(KeychainCalls, ASessionWhoseNicknameTheSettingsRefuseIsAnsweredFalse)
{
    RunningServices services;
    ASSERT_TRUE(await(services.client->setAccount(storedSession(), false)));
    ASSERT_TRUE(waitUntil([] { return sharedUserDefaults()->value(&UserDefaultPreferenceKeys::userName) == QStringLiteral("nick"); }));

    Json session = Json::parse(storedSession().toStdString());
    session["nickname"] = std::string("ev\0e", 4);
    EXPECT_FALSE(await(services.client->setAccount(QString::fromStdString(session.dump()), false)));
    EXPECT_TRUE(waitUntil([] { return sharedUserDefaults()->value(&UserDefaultPreferenceKeys::userName).isEmpty(); }));
}

} // namespace
