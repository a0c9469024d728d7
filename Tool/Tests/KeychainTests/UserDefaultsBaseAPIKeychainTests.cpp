#include <Keychain/UserDefaultsBaseAPIKeychain.h>
#include <Preferences/UserDefaults.h>

#include <QUuid>

#include <gtest/gtest.h>

namespace {

// A settings store that remembers every write.
class RecordingDefaults : public UserDefaultsType
{
public:
    std::optional<QVariant> valueForKey(const QString &key) const override
    {
        const auto found = values.constFind(key);
        return found == values.cend() ? std::nullopt : std::optional<QVariant>(*found);
    }
    void setValueForKey(const std::optional<QVariant> &value, const QString &key) override
    {
        writes.append({key, value.value_or(QVariant())});
        if (value)
            values.insert(key, *value);
        else
            values.remove(key);
    }

    QVariantMap values;
    QList<QPair<QString, QVariant>> writes;
};

} // namespace

TEST(UserDefaultsBaseAPIKeychain, KeepsTheScopeAsOneDictionaryOfTextsInTheSettingsFile)
{
    const std::shared_ptr<UserDefaults> suite =
        UserDefaults::suiteNamed(QStringLiteral("keychain-settings-") + QUuid::createUuid().toString(QUuid::Id128));
    ASSERT_TRUE(suite);
    UserDefaultsBaseAPIKeychain store(QStringLiteral("s"), suite);
    EXPECT_EQ(store.settingsKey(), "UserDefaultsBaseAPIKeychain-s");
    store.update(QStringLiteral("v"), QStringLiteral("k"));

    // A second handle on the file sees a dictionary value, not JSON text.
    const std::optional<QVariant> stored = suite->valueForKey(QStringLiteral("UserDefaultsBaseAPIKeychain-s"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->typeId(), QMetaType::QVariantMap);
    EXPECT_EQ(stored->toMap(), (QVariantMap{{QStringLiteral("k"), QStringLiteral("v")}}));
}

TEST(UserDefaultsBaseAPIKeychain, RemovingAMissingKeyRewritesTheUnchangedDictionary)
{
    const auto defaults = std::make_shared<RecordingDefaults>();
    UserDefaultsBaseAPIKeychain store(QStringLiteral("s"), defaults);
    store.update(QStringLiteral("v"), QStringLiteral("k"));
    defaults->writes.clear();
    store.remove(QStringLiteral("missing"));
    ASSERT_EQ(defaults->writes.size(), 1);
    EXPECT_EQ(defaults->writes.first().first, "UserDefaultsBaseAPIKeychain-s");
    EXPECT_EQ(defaults->writes.first().second.toMap(), (QVariantMap{{QStringLiteral("k"), QStringLiteral("v")}}));
}

TEST(UserDefaultsBaseAPIKeychain, AStoredValueOfAnotherKindReadsAsEmptyAndIsReplacedByTheNextWrite)
{
    const QVariant wrongKinds[] = {
        QVariantMap{{QStringLiteral("k"), QStringLiteral("v")}, {QStringLiteral("n"), 5}},
        QVariantMap{{QStringLiteral("k"), QByteArray("\xff\xfe")}},
        QStringLiteral("{\"k\":\"v\"}"),
        QVariantList{QStringLiteral("k")},
    };
    for (const QVariant &wrong : wrongKinds) {
        const auto defaults = std::make_shared<RecordingDefaults>();
        defaults->values.insert(QStringLiteral("UserDefaultsBaseAPIKeychain-s"), wrong);
        UserDefaultsBaseAPIKeychain store(QStringLiteral("s"), defaults);
        EXPECT_TRUE(store.getAll().isEmpty()) << wrong.typeName();
        EXPECT_EQ(store.get(QStringLiteral("k")), std::nullopt);
        store.update(QStringLiteral("new"), QStringLiteral("other"));
        EXPECT_EQ(store.getAll(), (QMap<QString, QString>{{QStringLiteral("other"), QStringLiteral("new")}}));
    }
}
