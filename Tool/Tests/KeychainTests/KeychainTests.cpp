/*
 * Tests the platform Keychain from outside as well as through its own calls. Helper functions
 * store, count and clear items directly through libsecret, and others run secret-tool, so the
 * tests can see how items are named and whether an update replaced one or added another. Two tests
 * stand apart from the fixture: one measures heap growth over many rounds of calls, and the other
 * runs a separate program that has no Secret Service to talk to.
 */
#include "TestProductIdentity.h"

#include <Keychain/Keychain.h>
#include <Keychain/KeychainItemSchema.h>
#include <Support/AwaitHelpers.h>
#include <Support/HeapInUse.h>

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

// The platform keychain on the test session's Secret Service.
namespace {

using TestSupport::await;

// Stores raw bytes as an item, as another program could.
void storeItem(const KeychainItemAttributes &itemAttributes, const QByteArray &data)
{
    // The length is passed along, so zero bytes inside the data are stored too and do not end it.
    SecretValue *value = secret_value_new(data.constData(), data.size(), "application/octet-stream");
    GError *error = nullptr;
    const gboolean stored = secret_password_storev_binary_sync(keychainItemSchema(), itemAttributes.get(),
                                                               SECRET_COLLECTION_DEFAULT, "test item", value, nullptr, &error);
    // Gives up this function's own reference, which is no longer needed once the synchronous store
    // has returned.
    secret_value_unref(value);
    ASSERT_TRUE(stored) << (error ? error->message : "");
}

int countItems(const KeychainItemAttributes &query)
{
    GError *error = nullptr;
    // SECRET_SEARCH_ALL is needed for counting: without it the search stops at one match, and
    // duplicates would go unseen.
    GList *items = secret_password_searchv_sync(keychainItemSchema(), query.get(), SECRET_SEARCH_ALL, nullptr, &error);
    EXPECT_EQ(error, nullptr);
    const int count = int(g_list_length(items));
    // The caller owns both the list and a reference to each item in it, so both are released. An
    // empty result is a null list, which has length 0 and is fine to free.
    g_list_free_full(items, g_object_unref);
    return count;
}

// Attributes left out of the query match anything, so a query without an account clears every
// account of that service and access group. Having nothing to clear is no failure for the tests.
void clearItems(const KeychainItemAttributes &query)
{
    secret_password_clearv_sync(keychainItemSchema(), query.get(), nullptr, nullptr);
}

// secret-tool, another Secret Service client, run on the test's session. Its items carry the
// attributes they are given and nothing else.
QByteArray secretTool(QStringList arguments, const QByteArray &input = {})
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"), arguments);
    tool.write(input);
    // Marks the end of the input. The store command reads the secret from there and would
    // otherwise wait for more until the time limit.
    tool.closeWriteChannel();
    EXPECT_TRUE(tool.waitForFinished(30000)) << arguments.join(u' ').toStdString();
    return tool.readAllStandardOutput();
}

// Names and values alternate, the form in which secret-tool takes attributes for both storing and
// searching.
QStringList itemArguments(const QString &service, const QString &accessGroup, const QString &account)
{
    return {QStringLiteral("service"), service, QStringLiteral("accessGroup"), accessGroup, QStringLiteral("account"), account};
}

// The secrets of every item with the three attributes, as secret-tool sees them.
QStringList secretsSeenBySecretTool(const QString &service, const QString &accessGroup, const QString &account)
{
    QStringList secrets;
    // Without --all only one match would be printed, and a second item with the same attributes
    // would stay hidden.
    const QByteArray listing = secretTool(QStringList{QStringLiteral("search"), QStringLiteral("--all")}
                                          + itemArguments(service, accessGroup, account));
    for (const QByteArray &line : listing.split('\n')) {
        // Only the line that carries the prefix is kept, so a secret of several lines would be cut
        // to its first; the tests use one-line secrets.
        if (line.startsWith("secret = "))
            secrets.append(QString::fromUtf8(line.mid(qsizetype(strlen("secret = ")))));
    }
    return secrets;
}

class SecretServiceKeychain : public testing::Test
{
protected:
    void SetUp() override { clearItems(keychainItemAttributes(base(), group())); }
    // Also clears the foreign access group and service that one of the tests writes to, since the
    // first query does not match those.
    void TearDown() override
    {
        clearItems(keychainItemAttributes(base(), group()));
        clearItems(keychainItemAttributes(base(), QStringLiteral("another.group")));
        clearItems(keychainItemAttributes(base() + QStringLiteral(".other"), group()));
    }

    static QString base() { return testBundleIdentifierBase(); }
    static QString group() { return testBundleIdentifierBase() + QStringLiteral(".Shared"); }
};

// Stores, reads, lists and removes one key, round after round, in one task: each awaited task
// leaves a timer behind for the length of its time-out.
QCoro::Task<void> useTheKeychain(Keychain &keychain, int rounds)
{
    const QString key = QStringLiteral("token");
    const QString value = QStringLiteral("v");
    for (int round = 0; round < rounds; ++round) {
        co_await keychain.update(value, key);
        const std::optional<QString> stored = co_await keychain.get(key);
        EXPECT_EQ(stored, value);
        const QMap<QString, QString> all = co_await keychain.getAll();
        // Exactly one key is expected, so the scope has to be empty when the first round starts,
        // and each round has to remove what it stored.
        EXPECT_EQ(all.size(), 1);
        co_await keychain.remove(key);
    }
}

} // namespace

TEST_F(SecretServiceKeychain, ItemsAreNamedByServiceAccessGroupAndScopedAccount)
{
    Keychain keychain(QStringLiteral("apiKey"));
    EXPECT_EQ(keychain.service(), base());
    EXPECT_EQ(keychain.accessGroup(), group());
    await(keychain.update(QStringLiteral("v"), QStringLiteral("token")));
    await(keychain.update(QStringLiteral("w"), QStringLiteral("token")));
    EXPECT_EQ(countItems(keychainItemAttributes(base(), group(), QStringLiteral("apiKey::token"))), 1) << "one item, replaced";

    Keychain unscoped{QString()};
    await(unscoped.update(QStringLiteral("p"), QStringLiteral("plain")));
    EXPECT_EQ(countItems(keychainItemAttributes(base(), group(), QStringLiteral("plain"))), 1);
    // Without a scope nothing is stripped, so the scoped item appears under its full name
    // "apiKey::token" next to "plain".
    EXPECT_EQ(await(unscoped.getAll()), (QMap<QString, QString>{{QStringLiteral("apiKey::token"), QStringLiteral("w")},
                                                         {QStringLiteral("plain"), QStringLiteral("p")}}));

    // apiKey() returns the interface type, which is why the cast is needed to ask for the scope.
    // The read below finds an item that another Keychain object stored.
    EXPECT_EQ(static_cast<Keychain &>(Keychain::apiKey()).scope(), QStringLiteral("apiKey"));
    EXPECT_EQ(await(Keychain::apiKey().get(QStringLiteral("token"))), QStringLiteral("w"));
}

TEST_F(SecretServiceKeychain, ItemsOfOtherServicesAccessGroupsOrWithoutTextDataAreLeftOut)
{
    // The length of 4 is given because the third byte is zero and would otherwise end the data.
    // The byte 0xff cannot occur in UTF-8, so this item is no text.
    storeItem(keychainItemAttributes(base(), group(), QStringLiteral("apiKey::binary")), QByteArray("\xff\xfe\x00\x80", 4));
    // This item and the next have the right account but differ in one other attribute each, so a
    // search that ignored either attribute would find one of them.
    storeItem(keychainItemAttributes(base(), QStringLiteral("another.group"), QStringLiteral("apiKey::elsewhere")), "x");
    storeItem(keychainItemAttributes(base() + QStringLiteral(".other"), group(), QStringLiteral("apiKey::elsewhere")), "y");
    Keychain keychain(QStringLiteral("apiKey"));
    await(keychain.update(QStringLiteral("ok"), QStringLiteral("text")));

    // An item that cannot be read as text counts as missing and raises no error.
    EXPECT_EQ(await(keychain.get(QStringLiteral("binary"))), std::nullopt);
    EXPECT_EQ(await(keychain.get(QStringLiteral("elsewhere"))), std::nullopt);
    EXPECT_EQ(await(keychain.getAll()), (QMap<QString, QString>{{QStringLiteral("text"), QStringLiteral("ok")}}));
}

TEST_F(SecretServiceKeychain, ItemsOfOtherSecretServiceClientsAreReadReplacedAndRemoved)
{
    const QString account = QStringLiteral("apiKey::foreign");
    secretTool(QStringList{QStringLiteral("store"), QStringLiteral("--label=stored elsewhere")}
                   + itemArguments(base(), group(), account),
               "from another client");
    // Makes sure the other client really stored the item, so that a failure further down is the
    // keychain's.
    ASSERT_EQ(secretsSeenBySecretTool(base(), group(), account), QStringList{QStringLiteral("from another client")});

    Keychain keychain(QStringLiteral("apiKey"));
    EXPECT_EQ(await(keychain.get(QStringLiteral("foreign"))), QStringLiteral("from another client"));
    EXPECT_EQ(await(keychain.getAll()),
              (QMap<QString, QString>{{QStringLiteral("foreign"), QStringLiteral("from another client")}}));

    await(keychain.update(QStringLiteral("replaced"), QStringLiteral("foreign")));
    EXPECT_EQ(secretsSeenBySecretTool(base(), group(), account), QStringList{QStringLiteral("replaced")})
        << "the item itself is replaced, not joined by a second one";
    EXPECT_EQ(await(keychain.get(QStringLiteral("foreign"))), QStringLiteral("replaced"));

    await(keychain.remove(QStringLiteral("foreign")));
    // Asks the other client, so the item has to be gone from the service and not merely hidden
    // from this keychain.
    EXPECT_TRUE(secretsSeenBySecretTool(base(), group(), account).isEmpty());
    EXPECT_EQ(await(keychain.get(QStringLiteral("foreign"))), std::nullopt);
}

// The service keeps one keychain for as long as it runs: every call gives back what it took.
TEST(SecretServiceKeychainMemory, CallsGiveBackAllTheyTake)
{
    Keychain keychain(QStringLiteral("apiKey"));
    // The first calls make what lasts: the keychain's thread, the bus connection, the session.
    await(useTheKeychain(keychain, 20));
    // Measured only after the warm-up, so that what is made once and kept does not count as
    // growth.
    const std::size_t before = TestSupport::heapInUse();
    constexpr int rounds = 150;
    await(useTheKeychain(keychain, rounds), std::chrono::minutes(2));
    // A block kept per call shows as hundreds of kilobytes; the calls alone move a few.
    const auto growth = std::ptrdiff_t(TestSupport::heapInUse()) - std::ptrdiff_t(before);
    // 65536 bytes over 150 rounds allow about 436 bytes a round, each round being four calls.
    EXPECT_LT(growth, 64 * 1024) << growth / rounds << " bytes a round";
}

TEST(KeychainWithoutSecretService, FailsWithoutStoringAnythingElsewhere)
{
    QTemporaryDir sandbox;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The path lies in the new temporary folder, where no socket exists, so the child cannot
    // connect to a session bus.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + sandbox.filePath("no-bus"));
    // Points the child's home and XDG folders into the sandbox, so a file it wrote through one of
    // them would be found by the search at the end.
    for (const char *variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = sandbox.filePath(QString::fromLatin1(variable));
        ASSERT_TRUE(QDir().mkpath(folder));
        environment.insert(QString::fromLatin1(variable), folder);
    }
    QProcess child;
    child.setProcessEnvironment(environment);
    // The macro holds the path of the helper program, which takes the value to store as its
    // argument.
    child.start(QStringLiteral(KEYCHAIN_WITHOUT_SERVICE), {QStringLiteral("secret-value")});
    ASSERT_TRUE(child.waitForFinished(30000));
    const QByteArray output = child.readAllStandardOutput();
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    // Without a service, storing and removing report an error, while the two reads answer as if
    // nothing were stored.
    EXPECT_EQ(output, "update: failedToUpdateOrSetItem\n"
                      "get: nothing\n"
                      "getAll: empty\n"
                      "remove: failedToDeleteFromKeyChain\n");
    EXPECT_FALSE(child.readAllStandardError().contains("secret-value"));

    // No file anywhere in the child's home or XDG folders holds the value.
    QDirIterator files(sandbox.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains("secret-value")) << file.fileName().toStdString();
    }
}
