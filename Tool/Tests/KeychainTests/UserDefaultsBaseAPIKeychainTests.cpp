/*
 * Checks how UserDefaultsBaseAPIKeychain keeps its entries: as one dictionary under a single
 * settings key made from the scope. The first test goes through a UserDefaults suite, the others
 * through a MemoryStore whose values and write count they set and inspect directly. Each operation
 * is a task that await runs to its end before the next step.
 */
#include <Preferences/UserDefaults.h>
#include <Support/AwaitHelpers.h>
#include <Support/KeychainStores/UserDefaultsBaseAPIKeychain.h>
#include <Support/SettingsSupport/MemoryStore.h>

#include <QUuid>

#include <gtest/gtest.h>

using TestSupport::await;
using TestSupport::MemoryStore;

TEST(UserDefaultsBaseAPIKeychain, KeepsTheScopeAsOneDictionaryOfTextsInTheSettingsFile)
{
    // The random name keeps entries of other runs out of this test.
    const std::shared_ptr<UserDefaults> suite =
        UserDefaults::suiteNamed(QStringLiteral("keychain-settings-") + QUuid::createUuid().toString(QUuid::Id128));
    ASSERT_TRUE(suite);
    UserDefaultsBaseAPIKeychain store(QStringLiteral("s"), suite);
    EXPECT_EQ(store.settingsKey(), "UserDefaultsBaseAPIKeychain-s");
    await(store.update(QStringLiteral("v"), QStringLiteral("k")));

    // A second handle on the file sees a dictionary value, not JSON text.
    const std::optional<QVariant> stored = suite->valueForKey(QStringLiteral("UserDefaultsBaseAPIKeychain-s"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->typeId(), QMetaType::QVariantMap);
    EXPECT_EQ(stored->toMap(), (QVariantMap{{QStringLiteral("k"), QStringLiteral("v")}}));
}

TEST(UserDefaultsBaseAPIKeychain, RemovingAMissingKeyRewritesTheUnchangedDictionary)
{
    const auto defaults = std::make_shared<MemoryStore>();
    UserDefaultsBaseAPIKeychain store(QStringLiteral("s"), defaults);
    await(store.update(QStringLiteral("v"), QStringLiteral("k")));
    // Forgets the write made by update, so that the count below is that of remove alone.
    defaults->writes = 0;
    await(store.remove(QStringLiteral("missing")));
    EXPECT_EQ(defaults->writes, 1);
    EXPECT_EQ(defaults->values, (QVariantMap{{QStringLiteral("UserDefaultsBaseAPIKeychain-s"),
                                              QVariantMap{{QStringLiteral("k"), QStringLiteral("v")}}}}));
}

TEST(UserDefaultsBaseAPIKeychain, AStoredValueOfAnotherKindReadsAsEmptyAndIsReplacedByTheNextWrite)
{
    // One value of the wrong kind spoils the whole dictionary: in the first row k holds a proper
    // text, yet the number under n makes get of k give nothing.
    const QVariant wrongKinds[] = {
        QVariantMap{{QStringLiteral("k"), QStringLiteral("v")}, {QStringLiteral("n"), 5}},
        QVariantMap{{QStringLiteral("k"), QByteArray("\xff\xfe")}},
        QStringLiteral("{\"k\":\"v\"}"),
        QVariantList{QStringLiteral("k")},
    };
    for (const QVariant &wrong : wrongKinds) {
        const auto defaults = std::make_shared<MemoryStore>();
        defaults->values.insert(QStringLiteral("UserDefaultsBaseAPIKeychain-s"), wrong);
        UserDefaultsBaseAPIKeychain store(QStringLiteral("s"), defaults);
        EXPECT_TRUE(await(store.getAll()).isEmpty()) << wrong.typeName();
        EXPECT_EQ(await(store.get(QStringLiteral("k"))), std::nullopt);
        await(store.update(QStringLiteral("new"), QStringLiteral("other")));
        // Just the new entry is left; the k of the first row is not merged in.
        EXPECT_EQ(await(store.getAll()), (QMap<QString, QString>{{QStringLiteral("other"), QStringLiteral("new")}}));
    }
}
