/*
 * Checks the identifiers and texts read from the main bundle's Info.plist, and the path of the log
 * folder. The bundle tests create a TemporaryMainBundle, mostly write a property list through it,
 * and then call free functions that are not handed the bundle, so it has to exist before the calls
 * and outlive them. The group and access names are derived from the identifier base, so a change
 * of the base shows in them too.
 */
#include <Logger/ProductConfiguration.h>

#include <Support/QtPrinters.h>

#include <Support/TemporaryMainBundle.h>
#include <Support/NamedRow.h>

#include <QFile>

#include <gtest/gtest.h>

namespace {

using TestSupport::TemporaryMainBundle;

TEST(ProductConfiguration, WithoutInfoPlistGivesTheDefaults)
{
    const TemporaryMainBundle bundle;
    EXPECT_EQ(bundleIdentifierBase(), defaultBundleIdentifierBase());
    EXPECT_FALSE(defaultBundleIdentifierBase().isEmpty());
    EXPECT_EQ(appGroupSuiteName(), defaultBundleIdentifierBase() + ".group");
    EXPECT_EQ(sharedAccessGroup(), defaultBundleIdentifierBase() + ".Shared");
    EXPECT_EQ(bundleIdentifier(QStringLiteral(".ExtensionService")), defaultBundleIdentifierBase() + ".ExtensionService");
    EXPECT_EQ(appVersion(), "");
    EXPECT_EQ(hostAppName(), "");
    EXPECT_EQ(extensionName(), "");
    EXPECT_EQ(infoPlistString(QStringLiteral("EXTENSION_LOGIN_DOMAIN")), "");
}

// An array at the top level counts as no configuration, even when it holds a key's name followed
// by a plausible value. The empty dictionary then reaches the same defaults by another way: it is
// well formed but has no keys.
TEST(ProductConfiguration, InfoPlistThatIsNotADictionaryGivesTheDefaults)
{
    const TemporaryMainBundle bundle;
    bundle.writeInfo(QVariantList{QStringLiteral("BUNDLE_IDENTIFIER_BASE"), QStringLiteral("com.example")});
    EXPECT_EQ(bundleIdentifierBase(), defaultBundleIdentifierBase());
    bundle.writeInfo(QVariantMap());
    EXPECT_EQ(bundleIdentifierBase(), defaultBundleIdentifierBase());
    EXPECT_EQ(appVersion(), "");
}

// One kind of stored value and what the readers make of it. Without a text, the base falls back to
// its default and the other keys to an empty text. A stored empty text still counts as text, so it
// replaces the default base.
struct ValueCase
{
    const char *name;
    QVariant stored; // invalid: the key is missing
    QString base;    // bundleIdentifierBase() then
    QString text;    // any other key's value then
};

using TestSupport::PrintTo;


class InfoPlistValues : public testing::TestWithParam<ValueCase>
{
};

TEST_P(InfoPlistValues, AreTakenOnlyWhenText)
{
    const TemporaryMainBundle bundle;
    // Keeps the dictionary from being empty in the row that stores none of the tested keys.
    QVariantMap info{{QStringLiteral("CFBundleVersion"), QStringLiteral("1")}};
    if (GetParam().stored.isValid()) {
        for (const char *key : {"BUNDLE_IDENTIFIER_BASE", "APP_VERSION", "HOST_APP_NAME", "EXTENSION_NAME", "EXTENSION_LOGIN_TYPE"})
            info.insert(QString::fromLatin1(key), GetParam().stored);
    }
    bundle.writeInfo(info);

    EXPECT_EQ(bundleIdentifierBase(), GetParam().base);
    // The suffix is added to the base as it is: an empty base gives ".group", and surrounding
    // spaces or line feeds stay.
    EXPECT_EQ(appGroupSuiteName(), GetParam().base + ".group");
    EXPECT_EQ(sharedAccessGroup(), GetParam().base + ".Shared");
    EXPECT_EQ(appVersion(), GetParam().text);
    EXPECT_EQ(hostAppName(), GetParam().text);
    EXPECT_EQ(extensionName(), GetParam().text);
    EXPECT_EQ(infoPlistString(QStringLiteral("EXTENSION_LOGIN_TYPE")), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, InfoPlistValues,
    testing::Values(ValueCase{"Missing", QVariant(), defaultBundleIdentifierBase(), QString()},
                    ValueCase{"Number", QVariant(qlonglong(42)), defaultBundleIdentifierBase(), QString()},
                    ValueCase{"Boolean", QVariant(true), defaultBundleIdentifierBase(), QString()},
                    ValueCase{"Date", QVariant(QDateTime::fromSecsSinceEpoch(0, Qt::UTC)), defaultBundleIdentifierBase(), QString()},
                    ValueCase{"Array", QVariant(QVariantList{QStringLiteral("com.example")}), defaultBundleIdentifierBase(), QString()},
                    ValueCase{"EmptyText", QVariant(QString()), QString(), QString()},
                    ValueCase{"UntrimmedText", QVariant(QStringLiteral(" com.example \n")), QStringLiteral(" com.example \n"),
                              QStringLiteral(" com.example \n")}));

// Both rounds use the same bundle, so a value remembered from the first read would show up as
// "1.0.0" in the second.
TEST(ProductConfiguration, ReadsTheInfoPlistAnewOnEveryCall)
{
    const TemporaryMainBundle bundle;
    bundle.writeInfo(QVariantMap{{QStringLiteral("APP_VERSION"), QStringLiteral("1.0.0")},
                                 {QStringLiteral("BUNDLE_IDENTIFIER_BASE"), QStringLiteral("com.example.one")}});
    EXPECT_EQ(appVersion(), "1.0.0");
    EXPECT_EQ(bundleIdentifierBase(), "com.example.one");
    bundle.writeInfo(QVariantMap{{QStringLiteral("APP_VERSION"), QStringLiteral("2.0.0")},
                                 {QStringLiteral("BUNDLE_IDENTIFIER_BASE"), QStringLiteral("com.example.two")}});
    EXPECT_EQ(appVersion(), "2.0.0");
    EXPECT_EQ(bundleIdentifierBase(), "com.example.two");
}

TEST(ProductConfiguration, LogFolderIsUnderTheHomeFolderAndKeptForTheProcess)
{
    const QByteArray home = qgetenv("HOME");
    const QString path = FileLoggingLocation::path();
    EXPECT_EQ(path, QFile::decodeName(home) + "/Library/Logs/OrvantaNavello");
    // The path must stay what it was at first use, so that changing HOME later cannot move the
    // log.
    qputenv("HOME", "/somewhere/else");
    // An expectation that does not end the test, so HOME is restored below even when this fails.
    EXPECT_EQ(FileLoggingLocation::path(), path);
    qputenv("HOME", home);
}

} // namespace
