/*
 * Checks how AccountKeychain keeps one signed-in session in step across the keychain, the names in
 * the shared settings and the copy cached in this process. The tests call it with its default
 * stores, or hand it a fake keychain that refuses writes, gives no answer or answers late. The
 * cached copy outlives the AccountKeychain object that filled it, so a test can build a new one
 * for each call and still see the same session. For the same reason the fixture signs out before
 * and after each test. Checks look into each place separately, past AccountKeychain, because an
 * answer from the cache would hide what was really stored.
 */
#include "TestProductIdentity.h"

#include <Keychain/AccountKeychain.h>
#include <Keychain/Keychain.h>
#include <Logger/FileLoggerImplementation.h>
#include <Logger/Logger.h>
#include <Logger/ProductConfiguration.h>
#include <Preferences/SharedUserDefaults.h>
#include <Preferences/UserDefaultPreferenceKeys.h>
#include <Preferences/UserDefaults.h>
#include <Support/AwaitHelpers.h>
#include <Support/CapturingLogSink.h>
#include <Support/KeychainStores/FakeKeyChain.h>
#include <Utils/JsonUtils.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QFuture>
#include <QPromise>
#include <QSet>

#include <QCoro/QCoroFuture>

#include <gtest/gtest.h>

// The account store on the test session's Secret Service and this process's own settings suite.
namespace {

using TestSupport::await;

// The tests use this key to read the stored text past AccountKeychain, and to plant one in a fake.
// It has to match the key that class uses, or the direct reads would find nothing.
const QString sessionKey = QStringLiteral("AuthSession");

// The nickname and the login name differ on purpose: a check for "alice" in the settings fails if
// "login-name" was stored instead. The values go into the JSON without escaping, so a caller can
// pass a JSON escape as part of a nickname, but a bare quote would break the text.
QString sessionJson(const QString &nickname, const QString &accessToken, const QString &refreshToken)
{
    return QStringLiteral(R"({"userId":"u1","nickname":"%1","userName":"login-name","accessToken":"%2","refreshToken":"%3","enterpriseName":"acme","domain":"acme.example"})")
        .arg(nickname, accessToken, refreshToken);
}

// A keychain whose writes fail while `failing` is set.
class UnreliableKeychain : public FakeKeyChain
{
public:
    // Not a coroutine: the error leaves the call itself, before there is a task to await. Reads
    // and removals are inherited unchanged, so what was stored earlier can still be read while
    // writes fail.
    QCoro::Task<void> update(QString value, QString key) override
    {
        if (failing)
            throw Keychain::Error(Keychain::Error::Case::failedToUpdateOrSetItem, QStringLiteral("the keychain is locked"));
        return FakeKeyChain::update(std::move(value), std::move(key));
    }

    // Starts as true, so a test that first needs a stored session sets it to false, saves, and
    // then sets it back.
    bool failing = true;
};

// A keychain that does not answer the operations named in `silentOn`, as a keyring that hangs or
// waits for an unlock nobody gives, and that records what it is asked. A read held back by
// `holdReads` answers with what the store held when it was asked, once `releaseReads` is called.
class SilentKeychain : public FakeKeyChain
{
public:
    // Records and refuses at the moment of the call, and asks the underlying store then too. Only
    // the answer is held back, so a later save or clear does not change what this read returns.
    QCoro::Task<std::optional<QString>> get(QString key) override
    {
        asked.append(QStringLiteral("get"));
        // Comes after the recording, so a request that gets no answer still counts as asked.
        failIfSilent(QStringLiteral("get"));
        return read(FakeKeyChain::get(std::move(key)), held_.future());
    }
    QCoro::Task<void> update(QString value, QString key) override
    {
        asked.append(QStringLiteral("update"));
        failIfSilent(QStringLiteral("update"));
        return FakeKeyChain::update(std::move(value), std::move(key));
    }
    QCoro::Task<void> remove(QString key) override
    {
        asked.append(QStringLiteral("remove"));
        failIfSilent(QStringLiteral("remove"));
        return FakeKeyChain::remove(std::move(key));
    }

    // Before this call reads are not held. After releaseReads the future stays started but is
    // finished, so later reads pass through it without waiting.
    void holdReads() { held_.start(); }
    void releaseReads() { held_.finish(); }

    // Holds the names "get", "update" and "remove" as the overrides spell them; any other text
    // silences nothing.
    QSet<QString> silentOn;
    // Requests in the order they came, refused ones included. Listing with getAll is not
    // overridden and leaves no entry here.
    QStringList asked;

private:
    // Throws the error of a wait that ran out, but at once, so a test of a silent keychain does
    // not spend the real waiting time.
    void failIfSilent(const QString &operation) const
    {
        if (silentOn.contains(operation))
            throw Keychain::Error::noAnswerWithin(Keychain::defaultAnswerWait);
    }
    // Static, with both parameters taken by value: they live in the coroutine's frame, so a
    // suspended read does not reach back into the keychain object.
    static QCoro::Task<std::optional<QString>> read(QCoro::Task<std::optional<QString>> now, QFuture<void> answer)
    {
        const std::optional<QString> value = co_await std::move(now);
        // A promise that was never started does not finish while the keychain lives, so awaiting
        // it without this check would hang every ordinary read.
        if (answer.isStarted())
            co_await answer;
        co_return value;
    }

    // Good for one hold only: starting a finished promise again has no effect. A test that holds
    // reads twice needs a new keychain each time.
    QPromise<void> held_;
};

class AccountKeychainTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The real keychain, the settings and the cached copy all outlast a single test, so an
        // earlier session could otherwise answer the first load. If the cache is still filled, the
        // fatal check keeps the test body from running.
        await(AccountKeychain().clearSession());
        ASSERT_EQ(AccountKeychain::cachedSession(), nullptr);
    }
    void TearDown() override { await(AccountKeychain().clearSession()); }

    // Takes the key as a pointer to the member function that makes it, which lets a test loop over
    // several keys. A null and an empty QString compare equal, so a check against QString() does
    // not tell a missing setting from an empty one.
    static QString setting(PreferenceKey<QString> (UserDefaultPreferenceKeys::*key)() const)
    {
        return sharedUserDefaults()->value(key);
    }
    // Opens the platform keychain directly under the scope "account", so neither the cache nor the
    // settings can answer. Tests that pass in a fake have to ask the fake instead.
    static std::optional<QString> keychainSession() { return await(Keychain(QStringLiteral("account")).get(sessionKey)); }
    // The raw bytes on disk. A file that cannot be opened gives an empty array, so a test that
    // looks for missing text should first make sure there is something to search.
    static QByteArray settingsFile()
    {
        QFile file(sharedUserDefaults()->filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

} // namespace

TEST_F(AccountKeychainTest, WithNothingStoredLoadsNothingAndWritesNothing)
{
    // The suite stores what the set-up's clearing wrote at the end of the event loop's pass.
    QCoreApplication::processEvents();
    // Comparing bytes also catches a key written with an empty value, which reading the settings
    // back would not show.
    const QByteArray before = settingsFile();
    EXPECT_EQ(await(AccountKeychain().loadSession()), nullptr);
    EXPECT_EQ(settingsFile(), before);
    EXPECT_EQ(keychainSession(), std::nullopt);
}

TEST_F(AccountKeychainTest, SaveKeepsTheSessionInTheKeychainAndOnlyTheNamesInTheSettings)
{
    EXPECT_TRUE(await(AccountKeychain().saveSession(sessionJson(QStringLiteral("alice"), QStringLiteral("at-1"), QStringLiteral("rt-1")))));
    // The setting called userName receives the session's nickname, not its userName field.
    EXPECT_EQ(setting(&UserDefaultPreferenceKeys::userName), "alice");
    EXPECT_EQ(setting(&UserDefaultPreferenceKeys::enterpriseName), "acme");
    EXPECT_EQ(setting(&UserDefaultPreferenceKeys::authSession), QString());

    // The expected text is made by decoding and encoding again, since a save stores the session in
    // its own encoding and not the caller's text as it came.
    const std::optional<AuthenticatedSession> decoded =
        JsonUtils::jsonToObject<AuthenticatedSession>(sessionJson(QStringLiteral("alice"), QStringLiteral("at-1"), QStringLiteral("rt-1")));
    EXPECT_EQ(keychainSession(), JsonUtils::objectToJson(*decoded)) << "compact JSON of the session";

    const std::shared_ptr<AuthenticatedSession> cached = await(AccountKeychain().loadSession());
    ASSERT_TRUE(cached);
    EXPECT_EQ(*cached, *decoded);

    // A cached session without an access token is not trusted: the keychain is read again.
    cached->setAccessToken(QString());
    // The pointer from the first load is the process's own copy, so emptying its token spoils the
    // cache while the keychain still holds "at-1".
    const std::shared_ptr<AuthenticatedSession> reread = await(AccountKeychain().loadSession());
    ASSERT_TRUE(reread);
    // Compares pointers: the load has to produce a new object, not mend the one that callers may
    // still hold.
    EXPECT_NE(reread, cached);
    EXPECT_EQ(reread->accessToken(), QStringLiteral("at-1"));
    EXPECT_EQ(AccountKeychain::cachedSession(), reread);
}

TEST_F(AccountKeychainTest, MissingNamesAreStoredAsEmptyTexts)
{
    // Has a login name and a token but neither a nickname nor an enterprise name. The session is
    // stored all the same, and both settings read as empty.
    await(AccountKeychain().saveSession(QStringLiteral(R"({"userName":"login-name","accessToken":"at"})")));
    EXPECT_EQ(setting(&UserDefaultPreferenceKeys::userName), QString()) << "the login name never stands in";
    EXPECT_EQ(setting(&UserDefaultPreferenceKeys::enterpriseName), QString());
    EXPECT_TRUE(keychainSession());
}

TEST_F(AccountKeychainTest, TextThatIsNotASessionChangesNothing)
{
    await(AccountKeychain().saveSession(sessionJson(QStringLiteral("alice"), QStringLiteral("at-1"), QStringLiteral("rt-1"))));
    const std::shared_ptr<AuthenticatedSession> before = AccountKeychain::cachedSession();
    const std::optional<QString> storedBefore = keychainSession();
    const QByteArray settingsBefore = settingsFile();
    // Each text fails in its own way: no JSON at all, JSON that is not an object, an object with a
    // number where text belongs, and no text.
    for (const QString &text : {QStringLiteral("not json"), QStringLiteral("[]"), QStringLiteral(R"({"nickname":5})"), QString()}) {
        // googletest allows one capture of standard output at a time, so each round has to end its
        // capture before the next begins.
        testing::internal::CaptureStdout();
        EXPECT_FALSE(await(AccountKeychain().saveSession(text)));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(keychainSession(), storedBefore);
        EXPECT_EQ(settingsFile(), settingsBefore);
        // The same pointer as before, so the refused text did not even cause the cached session to
        // be built anew.
        EXPECT_EQ(AccountKeychain::cachedSession(), before);
    }
}

TEST_F(AccountKeychainTest, ASecondSaveReplacesTheTokens)
{
    await(AccountKeychain().saveSession(sessionJson(QStringLiteral("alice"), QStringLiteral("at-1"), QStringLiteral("rt-1"))));
    await(AccountKeychain().saveSession(sessionJson(QStringLiteral("alice"), QStringLiteral("at-2"), QStringLiteral("rt-2"))));
    const std::shared_ptr<AuthenticatedSession> loaded = await(AccountKeychain().loadSession());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->accessToken(), QStringLiteral("at-2"));
    EXPECT_EQ(loaded->refreshToken(), QStringLiteral("rt-2"));
    // The load above may be answered by the cache, so the stored text is checked for the new token
    // as well.
    EXPECT_TRUE(keychainSession()->contains(QStringLiteral("at-2")));
}

TEST_F(AccountKeychainTest, ClearForgetsTheSessionEverywhere)
{
    testing::internal::CaptureStdout();
    TestSupport::ScopedLogCapture log;
    EXPECT_TRUE(await(AccountKeychain().clearSession())); // nothing stored: fine, and nothing worth a log line
    EXPECT_TRUE(log->entries().isEmpty());

    await(AccountKeychain().saveSession(sessionJson(QStringLiteral("alice"), QStringLiteral("at-1"), QStringLiteral("rt-1"))));
    // Makes sure there is a session to forget; without it the null result after the clear would
    // prove nothing.
    ASSERT_TRUE(await(AccountKeychain().loadSession()));
    EXPECT_TRUE(await(AccountKeychain().clearSession()));
    EXPECT_EQ(await(AccountKeychain().loadSession()), nullptr);
    EXPECT_EQ(keychainSession(), std::nullopt);
    for (auto key : {&UserDefaultPreferenceKeys::authSession, &UserDefaultPreferenceKeys::userName,
                     &UserDefaultPreferenceKeys::enterpriseName})
        EXPECT_EQ(setting(key), QString());
    testing::internal::GetCapturedStdout();
}

TEST_F(AccountKeychainTest, AnEarlierInstallationsSessionMovesIntoTheKeychain)
{
    const QString earlier = sessionJson(QStringLiteral("bob"), QStringLiteral("old-at"), QStringLiteral("old-rt"));
    // Puts the whole session, tokens included, into the settings, where the load finds it once the
    // cache and the keychain have nothing.
    sharedUserDefaults()->set(earlier, &UserDefaultPreferenceKeys::authSession);

    const std::shared_ptr<AuthenticatedSession> loaded = await(AccountKeychain().loadSession());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->nickname(), QStringLiteral("bob"));
    // The move carries the text over as it was, unlike a save, which encodes the session again.
    EXPECT_EQ(keychainSession(), earlier);
    EXPECT_EQ(setting(&UserDefaultPreferenceKeys::authSession), QString());
    // Looks at the file itself, because a token removed only in memory would still be readable on
    // disk.
    EXPECT_FALSE(settingsFile().contains("old-at"));
}

TEST_F(AccountKeychainTest, AFailingKeychainLeavesTheEarlierSessionForTheNextTry)
{
    TestSupport::ScopedLogCapture log;
    // Without a nickname the process does not trust its copy, so every load goes to the stores.
    const QString earlier = QStringLiteral(R"({"accessToken":"old-at","refreshToken":"old-rt"})");
    sharedUserDefaults()->set(earlier, &UserDefaultPreferenceKeys::authSession);
    const auto keychain = std::make_shared<UnreliableKeychain>();

    // The load reads the old session from the settings, fails to copy it into the keychain and
    // still returns it. The setting is given up only once the keychain holds the text, so a
    // failure here loses nothing.
    const std::shared_ptr<AuthenticatedSession> first = await(AccountKeychain(keychain, sharedUserDefaults()).loadSession());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->accessToken(), QStringLiteral("old-at"));
    EXPECT_EQ(setting(&UserDefaultPreferenceKeys::authSession), earlier);
    const QStringList errors = log->messagesContaining(QStringLiteral("[ERROR]"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QStringLiteral("the keychain is locked")));
    // Both tokens begin with "old-", so this one check shows that the error message quotes
    // neither.
    EXPECT_FALSE(errors.first().contains(QStringLiteral("old-")));

    keychain->failing = false;
    // The same keychain object now accepts writes, so this load finishes the move the first one
    // could not.
    ASSERT_TRUE(await(AccountKeychain(keychain, sharedUserDefaults()).loadSession()));
    EXPECT_EQ(await(keychain->get(sessionKey)), earlier);
    EXPECT_EQ(setting(&UserDefaultPreferenceKeys::authSession), QString());
}

// What a save answers holds: a session the keychain did not store is in force nowhere, and the
// session signed in before stays in this process, in the names shown and in the keychain.
TEST_F(AccountKeychainTest, ASaveTheKeychainRefusedLeavesTheSessionAndTheNamesAsTheyWere)
{
    TestSupport::ScopedLogCapture log;
    const auto keychain = std::make_shared<UnreliableKeychain>();
    keychain->failing = false;
    ASSERT_TRUE(await(AccountKeychain(keychain, sharedUserDefaults()).saveSession(sessionJson(QStringLiteral("alice"), QStringLiteral("at-1"), QStringLiteral("rt-1")))));
    const std::shared_ptr<AuthenticatedSession> before = AccountKeychain::cachedSession();
    const std::optional<QString> storedBefore = await(keychain->get(sessionKey));
    const QByteArray settingsBefore = settingsFile();

    // The keychain keeps alice's item and still answers reads; only writes fail from here on.
    keychain->failing = true;
    EXPECT_FALSE(await(AccountKeychain(keychain, sharedUserDefaults()).saveSession(sessionJson(QStringLiteral("carol"), QStringLiteral("at-c"), QStringLiteral("rt-c")))));
    EXPECT_EQ(AccountKeychain::cachedSession(), before);
    EXPECT_EQ(setting(&UserDefaultPreferenceKeys::userName), "alice");
    EXPECT_EQ(settingsFile(), settingsBefore);
    EXPECT_EQ(await(keychain->get(sessionKey)), storedBefore);
    const std::shared_ptr<AuthenticatedSession> loaded = await(AccountKeychain(keychain, sharedUserDefaults()).loadSession());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->accessToken(), QStringLiteral("at-1"));
    // The refused save is logged once, and the load after it adds no error of its own.
    EXPECT_EQ(log->messagesContaining(QStringLiteral("[ERROR]")).size(), 1);
}

TEST_F(AccountKeychainTest, NoTokenReachesTheSettingsFileTheLogOrStandardOutput)
{
    TestSupport::ScopedLogCapture log;
    testing::internal::CaptureStdout();

    // Each token takes its own route: the first two are saved normally and in a malformed text,
    // the third is moved out of the settings, and the fourth is in a save the keychain refuses. A
    // token that turns up somewhere thus points to the route that let it out.
    const QString tokens[] = {QStringLiteral("tok-access-7f3a"), QStringLiteral("tok-refresh-9c1d"),
                              QStringLiteral("tok-earlier-2b8e"), QStringLiteral("tok-failed-5e6f")};
    sharedUserDefaults()->set(sessionJson(QStringLiteral("dave"), tokens[2], tokens[2]), &UserDefaultPreferenceKeys::authSession);
    ASSERT_TRUE(await(AccountKeychain().loadSession()));
    await(AccountKeychain().saveSession(sessionJson(QStringLiteral("dave"), tokens[0], tokens[1])));
    // The extra brace makes the text invalid although it holds both tokens, so an error message
    // that quoted its input would give them away.
    await(AccountKeychain().saveSession(sessionJson(QStringLiteral("dave"), tokens[0], tokens[1]) + QStringLiteral("}")));
    ASSERT_TRUE(await(AccountKeychain().loadSession()));
    await(AccountKeychain(std::make_shared<UnreliableKeychain>(), sharedUserDefaults())
        .saveSession(sessionJson(QStringLiteral("dave"), tokens[3], tokens[3])));
    await(AccountKeychain().clearSession());
    EXPECT_EQ(await(AccountKeychain().loadSession()), nullptr);
    // A marker to look for in the log files: finding it shows that the right folder was read and
    // that the log reaches to the end of the cycle.
    Logger::service().info(QStringLiteral("end of the sign-in cycle"));
    // Has to come before the files are read, or lines still waiting to be written would be missing
    // from the search.
    FileLoggerImplementation::shared().waitUntilWritten();

    const QString printed = QString::fromStdString(testing::internal::GetCapturedStdout());
    QStringList logged;
    for (const TestSupport::CapturedLogEntry &entry : log->entries())
        logged.append(entry.message);
    // Without a logged failure, the search of the log for the fourth token would pass without
    // testing anything.
    ASSERT_FALSE(logged.filter(QStringLiteral("could not store")).isEmpty()) << "the failed save was logged";

    QByteArray logFiles;
    QDirIterator files(FileLoggingLocation::path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            logFiles += file.readAll();
    }
    ASSERT_TRUE(logFiles.contains("end of the sign-in cycle")) << "the log file was written";

    const QByteArray settings = settingsFile();
    // An unreadable file comes back empty and would pass each of the token checks below.
    ASSERT_FALSE(settings.isEmpty());
    for (const QString &token : tokens) {
        EXPECT_FALSE(settings.contains(token.toUtf8())) << token.toStdString();
        EXPECT_FALSE(logFiles.contains(token.toUtf8())) << token.toStdString();
        EXPECT_FALSE(printed.contains(token)) << token.toStdString();
        EXPECT_TRUE(logged.filter(token).isEmpty()) << token.toStdString();
    }
}

// A sign-out the keychain did not carry out is never undone: the removal is tried again before the
// session is read, and until it is done no session is taken up, though the keychain still reads.
TEST_F(AccountKeychainTest, ASignOutTheKeychainDidNotCarryOutIsFinishedBeforeTheSessionIsReadAgain)
{
    TestSupport::ScopedLogCapture log;
    const auto keychain = std::make_shared<SilentKeychain>();
    ASSERT_TRUE(await(AccountKeychain(keychain, sharedUserDefaults()).saveSession(sessionJson(QStringLiteral("alice"), QStringLiteral("at-1"), QStringLiteral("rt-1")))));

    keychain->silentOn = {QStringLiteral("remove")};
    // Drops the requests made by the save, so the list compared below holds only those of the
    // sign-out.
    keychain->asked.clear();
    EXPECT_FALSE(await(AccountKeychain(keychain, sharedUserDefaults()).clearSession()));
    EXPECT_EQ(keychain->asked, QStringList{QStringLiteral("remove")}) << "one wait for the keychain, not a second to look";
    EXPECT_EQ(setting(&UserDefaultPreferenceKeys::userName), QString());
    // Here the load tries the removal again and fails again. It returns nothing although a read
    // would still answer with alice.
    EXPECT_EQ(await(AccountKeychain(keychain, sharedUserDefaults()).loadSession()), nullptr);

    keychain->silentOn.clear();
    keychain->asked.clear();
    EXPECT_EQ(await(AccountKeychain(keychain, sharedUserDefaults()).loadSession()), nullptr);
    // Once the removal succeeds there is nothing left to find, so the load does not go on to read.
    EXPECT_EQ(keychain->asked, QStringList{QStringLiteral("remove")});
    EXPECT_TRUE(await(keychain->getAll()).isEmpty());

    // The sign-out done, a new sign-in is kept and read as before.
    ASSERT_TRUE(await(AccountKeychain(keychain, sharedUserDefaults()).saveSession(sessionJson(QStringLiteral("bob"), QStringLiteral("at-2"), QStringLiteral("rt-2")))));
    EXPECT_EQ(await(AccountKeychain(keychain, sharedUserDefaults()).loadSession())->nickname(), QStringLiteral("bob"));
    // One error comes from the clear and one from the load that repeated its removal; the later
    // load succeeds and adds none.
    EXPECT_EQ(log->messagesContaining(QStringLiteral("[ERROR]")).size(), 2) << "each removal that failed";
}

// A read the keychain answers only after a sign-out of this process gives nothing, and after a
// new sign-in gives that one, never the session it found before them.
TEST_F(AccountKeychainTest, AReadOvertakenByASaveOrAClearGivesWhatTheyLeft)
{
    const QString alice = sessionJson(QStringLiteral("alice"), QStringLiteral("at-1"), QStringLiteral("rt-1"));
    for (const bool signsInAgain : {false, true}) {
        SCOPED_TRACE(signsInAgain ? "a new sign-in" : "a sign-out");
        const auto held = std::make_shared<SilentKeychain>();
        // Calls the base class directly to place the session in the store, so the process has no
        // cached copy and the load has to read the keychain.
        await(held->FakeKeyChain::update(alice, sessionKey));
        held->holdReads();
        // A QCoro task starts running when it is made, so by the end of this statement the read
        // has already picked up alice and waits for its release. The temporary AccountKeychain is
        // gone by then, while its load goes on.
        QCoro::Task<std::shared_ptr<AuthenticatedSession>> late = AccountKeychain(held, sharedUserDefaults()).loadSession();
        if (signsInAgain)
            await(AccountKeychain(held, sharedUserDefaults()).saveSession(sessionJson(QStringLiteral("bob"), QStringLiteral("at-2"), QStringLiteral("rt-2"))));
        else
            await(AccountKeychain(held, sharedUserDefaults()).clearSession());
        // The save or clear is complete at this point, so the late answer arrives with a session
        // that is out of date.
        held->releaseReads();
        const std::shared_ptr<AuthenticatedSession> read = await(std::move(late));
        // Turns a null session into an empty optional, so that both rounds can be compared in one
        // line.
        const std::optional<QString> nickname = read ? read->nickname() : std::optional<QString>();
        EXPECT_EQ(nickname, signsInAgain ? std::optional<QString>(QStringLiteral("bob")) : std::optional<QString>());
        // Leaves no cached session behind; otherwise the second round's load could answer from the
        // cache and never reach the held read.
        await(AccountKeychain(held, sharedUserDefaults()).clearSession());
    }
}

// The settings hold no text with NUL. The session is kept, but its nickname shows as empty text,
// never as the name of the session before it, and the save says it was not all kept.
TEST_F(AccountKeychainTest, ANameTheSettingsRefuseShowsAsEmptyTextNotAsTheEarlierName)
{
    ASSERT_TRUE(await(AccountKeychain().saveSession(sessionJson(QStringLiteral("alice"), QStringLiteral("at-1"), QStringLiteral("rt-1")))));
    TestSupport::ScopedLogCapture log;
    EXPECT_FALSE(await(AccountKeychain().saveSession(sessionJson(QStringLiteral("ev\\u0000e"), QStringLiteral("at-2"), QStringLiteral("rt-2")))));
    EXPECT_EQ(setting(&UserDefaultPreferenceKeys::userName), QString());
    // The refused nickname does not stop the other name from being stored.
    EXPECT_EQ(setting(&UserDefaultPreferenceKeys::enterpriseName), QStringLiteral("acme"));
    EXPECT_TRUE(keychainSession()->contains(QStringLiteral("at-2")));
}
