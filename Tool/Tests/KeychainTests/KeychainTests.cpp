#include "TestProductIdentity.h"

#include <Keychain/Keychain.h>
#include <Keychain/KeychainItemSchema.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// The platform keychain on the test session's Secret Service.
namespace {

struct HashTableUnref
{
    void operator()(GHashTable *table) const { g_hash_table_unref(table); }
};
using Attributes = std::unique_ptr<GHashTable, HashTableUnref>;

Attributes attributes(const QString &service, const QString &accessGroup, const std::optional<QString> &account = {})
{
    Attributes table(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
    g_hash_table_insert(table.get(), g_strdup("service"), g_strdup(service.toUtf8().constData()));
    g_hash_table_insert(table.get(), g_strdup("accessGroup"), g_strdup(accessGroup.toUtf8().constData()));
    if (account)
        g_hash_table_insert(table.get(), g_strdup("account"), g_strdup(account->toUtf8().constData()));
    return table;
}

// Stores raw bytes as an item, as another program could.
void storeItem(const Attributes &itemAttributes, const QByteArray &data)
{
    SecretValue *value = secret_value_new(data.constData(), data.size(), "application/octet-stream");
    GError *error = nullptr;
    const gboolean stored = secret_password_storev_binary_sync(keychainItemSchema(), itemAttributes.get(),
                                                               SECRET_COLLECTION_DEFAULT, "test item", value, nullptr, &error);
    secret_value_unref(value);
    ASSERT_TRUE(stored) << (error ? error->message : "");
}

int countItems(const Attributes &query)
{
    GError *error = nullptr;
    GList *items = secret_password_searchv_sync(keychainItemSchema(), query.get(), SECRET_SEARCH_ALL, nullptr, &error);
    EXPECT_EQ(error, nullptr);
    const int count = int(g_list_length(items));
    g_list_free_full(items, g_object_unref);
    return count;
}

void clearItems(const Attributes &query)
{
    secret_password_clearv_sync(keychainItemSchema(), query.get(), nullptr, nullptr);
}

class SecretServiceKeychain : public testing::Test
{
protected:
    void SetUp() override { clearItems(attributes(base(), group())); }
    void TearDown() override
    {
        clearItems(attributes(base(), group()));
        clearItems(attributes(base(), QStringLiteral("another.group")));
        clearItems(attributes(base() + QStringLiteral(".other"), group()));
    }

    static QString base() { return testBundleIdentifierBase(); }
    static QString group() { return testBundleIdentifierBase() + QStringLiteral(".Shared"); }
};

} // namespace

TEST_F(SecretServiceKeychain, ItemsAreNamedByServiceAccessGroupAndScopedAccount)
{
    Keychain keychain(QStringLiteral("apiKey"));
    EXPECT_EQ(keychain.service(), base());
    EXPECT_EQ(keychain.accessGroup(), group());
    keychain.update(QStringLiteral("v"), QStringLiteral("token"));
    keychain.update(QStringLiteral("w"), QStringLiteral("token"));
    EXPECT_EQ(countItems(attributes(base(), group(), QStringLiteral("apiKey::token"))), 1) << "one item, replaced";

    Keychain unscoped{QString()};
    unscoped.update(QStringLiteral("p"), QStringLiteral("plain"));
    EXPECT_EQ(countItems(attributes(base(), group(), QStringLiteral("plain"))), 1);
    EXPECT_EQ(unscoped.getAll(), (QMap<QString, QString>{{QStringLiteral("apiKey::token"), QStringLiteral("w")},
                                                         {QStringLiteral("plain"), QStringLiteral("p")}}));

    EXPECT_EQ(static_cast<Keychain &>(Keychain::apiKey()).scope(), QStringLiteral("apiKey"));
    EXPECT_EQ(Keychain::apiKey().get(QStringLiteral("token")), QStringLiteral("w"));
}

TEST_F(SecretServiceKeychain, ItemsOfOtherServicesAccessGroupsOrWithoutTextDataAreLeftOut)
{
    storeItem(attributes(base(), group(), QStringLiteral("apiKey::binary")), QByteArray("\xff\xfe\x00\x80", 4));
    storeItem(attributes(base(), QStringLiteral("another.group"), QStringLiteral("apiKey::elsewhere")), "x");
    storeItem(attributes(base() + QStringLiteral(".other"), group(), QStringLiteral("apiKey::elsewhere")), "y");
    Keychain keychain(QStringLiteral("apiKey"));
    keychain.update(QStringLiteral("ok"), QStringLiteral("text"));

    EXPECT_EQ(keychain.get(QStringLiteral("binary")), std::nullopt);
    EXPECT_EQ(keychain.get(QStringLiteral("elsewhere")), std::nullopt);
    EXPECT_EQ(keychain.getAll(), (QMap<QString, QString>{{QStringLiteral("text"), QStringLiteral("ok")}}));
}

// Run in a child process whose session bus has no Secret Service (see the test below).
TEST(KeychainWithoutSecretService, ChildFailsEveryOperation)
{
    if (!qEnvironmentVariableIsSet("NAVELLO_KEYCHAIN_TEST_CHILD"))
        GTEST_SKIP() << "runs only as the child of FailsWithoutStoringAnythingElsewhere";
    Keychain keychain(QStringLiteral("apiKey"));
    try {
        keychain.update(QStringLiteral("secret-value"), QStringLiteral("token"));
        ADD_FAILURE() << "update must fail";
    } catch (const Keychain::Error &error) {
        EXPECT_EQ(error.errorCase(), Keychain::Error::Case::failedToUpdateOrSetItem);
    }
    EXPECT_EQ(keychain.get(QStringLiteral("token")), std::nullopt);
    EXPECT_TRUE(keychain.getAll().isEmpty());
    try {
        keychain.remove(QStringLiteral("token"));
        ADD_FAILURE() << "remove must fail";
    } catch (const Keychain::Error &error) {
        EXPECT_EQ(error.errorCase(), Keychain::Error::Case::failedToDeleteFromKeyChain);
    }
}

TEST(KeychainWithoutSecretService, FailsWithoutStoringAnythingElsewhere)
{
    QTemporaryDir sandbox;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NAVELLO_KEYCHAIN_TEST_CHILD"), QStringLiteral("1"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + sandbox.filePath("no-bus"));
    for (const char *variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = sandbox.filePath(QString::fromLatin1(variable));
        ASSERT_TRUE(QDir().mkpath(folder));
        environment.insert(QString::fromLatin1(variable), folder);
    }
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=KeychainWithoutSecretService.ChildFailsEveryOperation")});
    ASSERT_TRUE(child.waitForFinished(30000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
    EXPECT_FALSE(output.contains("secret-value"));

    // No file anywhere in the child's home or XDG folders holds the value.
    QDirIterator files(sandbox.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains("secret-value")) << file.fileName().toStdString();
    }
}
