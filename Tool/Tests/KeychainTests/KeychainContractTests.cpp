/*
 * Holds three kinds of key store to the same behaviour through the KeychainType interface. Each
 * Backend row has an open function, which SetUp calls once per test to get a maker of stores; the
 * test then asks that maker for one store per scope. The flag platformKeychain covers the two
 * differences: the platform keychain throws when a missing key is removed, and its items have to
 * be cleaned up after each test.
 */
#include "TestProductIdentity.h"

#include <Keychain/Keychain.h>
#include <Preferences/UserDefaults.h>
#include <Support/AwaitHelpers.h>
#include <Support/KeychainStores/FakeKeyChain.h>
#include <Support/KeychainStores/UserDefaultsBaseAPIKeychain.h>
#include <Support/NamedRow.h>

#include <QUuid>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

// What every store must do, run against each kind of store: the in-memory one, the settings-based
// one on a real settings file, and the platform keychain on the test session's Secret Service.
namespace {

using TestSupport::await;

struct Backend
{
    const char *name;
    // Stores of different scopes made by one call of `open` share the underlying storage.
    std::function<std::function<std::unique_ptr<KeychainType>(const QString &scope)>()> open;
    // The platform keychain, where removing a missing key throws.
    bool platformKeychain;
};

using TestSupport::PrintTo;

// An empty scope lists the items of every scope under their full names, so one keychain can find
// and remove them all.
void removeEverythingOfThisProcess()
{
    Keychain all{QString()};
    // The list of keys is a copy taken before the first removal, so removing items does not
    // disturb the loop.
    for (const QString &key : await(all.getAll()).keys()) {
        // A removal that fails is passed over, so that one stubborn item does not keep the others
        // from being removed.
        try {
            await(all.remove(key));
        } catch (const Keychain::Error &) {
        }
    }
}

// The in-memory row ignores the scope and makes a new store for each call, so its scopes are apart
// simply because they are different objects. In the other two rows the scope has to do that work.
const Backend backends[] = {
    {"FakeKeyChain",
     [] { return [](const QString &) -> std::unique_ptr<KeychainType> { return std::make_unique<FakeKeyChain>(); }; },
     false},
    {"UserDefaultsBaseAPIKeychain",
     [] {
         // A random name gives each test an empty suite. The maker holds the shared pointer, so
         // stores of different scopes write to the same suite and it lives as long as the maker
         // does.
         std::shared_ptr<UserDefaults> suite =
             UserDefaults::suiteNamed(QStringLiteral("keychain-contract-") + QUuid::createUuid().toString(QUuid::Id128));
         return [suite](const QString &scope) -> std::unique_ptr<KeychainType> {
             return std::make_unique<UserDefaultsBaseAPIKeychain>(scope, suite);
         };
     },
     false},
    {"SecretService",
     [] {
         // Clears before the test as well, since items from an earlier test or a run that was cut
         // short would show up in getAll.
         removeEverythingOfThisProcess();
         return [](const QString &scope) -> std::unique_ptr<KeychainType> { return std::make_unique<Keychain>(scope); };
     },
     true},
};

class KeychainContract : public testing::TestWithParam<Backend>
{
protected:
    void SetUp() override { make = GetParam().open(); }
    void TearDown() override
    {
        // The other rows begin each test with a new object or a new suite name, so what they leave
        // behind cannot reach the next test.
        if (GetParam().platformKeychain)
            removeEverythingOfThisProcess();
    }

    std::function<std::unique_ptr<KeychainType>(const QString &scope)> make;
};

} // namespace

TEST_P(KeychainContract, UpdateReplacesGetReturnsTheLastValueRemoveDeletes)
{
    const std::unique_ptr<KeychainType> store = make(QStringLiteral("apiKey"));
    EXPECT_EQ(await(store->get(QStringLiteral("token"))), std::nullopt) << "never stored";

    await(store->update(QStringLiteral("v1"), QStringLiteral("token")));
    // Text outside ASCII, so the store has to bring it back unharmed as well as replace the first
    // value.
    await(store->update(QStringLiteral("值 2"), QStringLiteral("token")));
    EXPECT_EQ(await(store->get(QStringLiteral("token"))), QStringLiteral("值 2"));
    EXPECT_EQ(await(store->getAll()), (QMap<QString, QString>{{QStringLiteral("token"), QStringLiteral("值 2")}}));

    // A stored empty text has to come back as an optional that holds a value, distinct from the
    // std::nullopt of a key that was never stored.
    await(store->update(QString(), QStringLiteral("empty")));
    EXPECT_EQ(await(store->get(QStringLiteral("empty"))), QString()) << "an empty value is a value";

    await(store->remove(QStringLiteral("token")));
    EXPECT_EQ(await(store->get(QStringLiteral("token"))), std::nullopt);
    if (GetParam().platformKeychain) {
        try {
            await(store->remove(QStringLiteral("token")));
            // Reached only when remove returns normally; the exception skips it.
            ADD_FAILURE() << "a second remove must throw";
        } catch (const Keychain::Error &error) {
            EXPECT_EQ(error.errorCase(), Keychain::Error::Case::failedToDeleteFromKeyChain);
        }
    } else {
        EXPECT_NO_THROW(await(store->remove(QStringLiteral("token"))));
    }
    EXPECT_EQ(await(store->getAll()), (QMap<QString, QString>{{QStringLiteral("empty"), QString()}}));
}

TEST_P(KeychainContract, ScopesKeepTheirKeysApartAndGetAllStripsTheScopeOnce)
{
    const std::unique_ptr<KeychainType> apiKeys = make(QStringLiteral("apiKey"));
    const std::unique_ptr<KeychainType> others = make(QStringLiteral("other"));
    await(apiKeys->update(QStringLiteral("a"), QStringLiteral("shared")));
    // This key looks as if it already had the scope in front. Stored as "apiKey::apiKey::inner",
    // it must be listed as "apiKey::inner"; stripping the prefix repeatedly would give "inner".
    await(apiKeys->update(QStringLiteral("b"), QStringLiteral("apiKey::inner")));
    await(others->update(QStringLiteral("c"), QStringLiteral("shared")));

    EXPECT_EQ(await(apiKeys->getAll()), (QMap<QString, QString>{{QStringLiteral("shared"), QStringLiteral("a")},
                                                         {QStringLiteral("apiKey::inner"), QStringLiteral("b")}}));
    EXPECT_EQ(await(others->getAll()), (QMap<QString, QString>{{QStringLiteral("shared"), QStringLiteral("c")}}));
    EXPECT_EQ(await(others->get(QStringLiteral("shared"))), QStringLiteral("c"));
    EXPECT_EQ(await(apiKeys->get(QStringLiteral("apiKey::inner"))), QStringLiteral("b"));
}

TEST_P(KeychainContract, ConcurrentUpdatesOfOneScopeAllLand)
{
    const std::shared_ptr<KeychainType> store = make(QStringLiteral("apiKey"));
    constexpr int perThread = 15;
    // The prefixes keep the two threads' keys apart, so 2 * 15 = 30 entries must remain. If one
    // thread's write undid the other's, the count would be lower.
    auto writer = [&store](const QString &prefix) {
        for (int i = 0; i < perThread; ++i)
            await(store->update(QString::number(i), prefix + QString::number(i)));
    };
    std::thread first(writer, QStringLiteral("first-"));
    std::thread second(writer, QStringLiteral("second-"));
    // Both threads have to be done before the listing, and before the store they hold by reference
    // goes away.
    first.join();
    second.join();
    const QMap<QString, QString> all = await(store->getAll());
    EXPECT_EQ(all.size(), 2 * perThread);
    EXPECT_EQ(all.value(QStringLiteral("first-14")), QStringLiteral("14"));
    EXPECT_EQ(all.value(QStringLiteral("second-0")), QStringLiteral("0"));
}

INSTANTIATE_TEST_SUITE_P(Stores, KeychainContract, testing::ValuesIn(backends),
                         TestSupport::RowName());
