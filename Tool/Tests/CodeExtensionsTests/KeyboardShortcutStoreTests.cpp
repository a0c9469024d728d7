/*
 * Checks how a chosen shortcut is kept in the shared settings suite and when the default takes its
 * place. The entry has three states: absent means the default, the text "null" means the user
 * removed the shortcut, and a JSON object is the user's choice. The fixture gives each test a
 * settings folder of its own, and some checks read the suite's file directly to see what was
 * written.
 */
#include <CodeExtensions/KeyboardShortcutStore.h>

#include <Logger/ProductConfiguration.h>
#include <Platform/PropertyList.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Points the shared suite at a settings folder of the test's own.
class KeyboardShortcutStoreTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        previousConfigHome_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder_.path()));
        // Dropped once the variable is set, so that the tests do not go on with a suite object
        // made for the earlier folder.
        setSharedUserDefaults(nullptr);
    }
    void TearDown() override
    {
        setSharedUserDefaults(nullptr);
        qputenv("XDG_CONFIG_HOME", previousConfigHome_);
    }

    // The suite's file as another process would read it.
    QVariantMap storedInFile() const
    {
        // A file that can't be read gives an empty map, so a lookup in it finds nothing.
        return Platform::PropertyList::readFile(folder_.filePath(appGroupSuiteName() + QStringLiteral(".plist"))).value_or(QVariant()).toMap();
    }

    const KeyboardShortcutName name = getSuggestionShortcut();
    const KeyboardShortcut optionBackslash{KeyboardShortcut::backslashKey, KeyboardShortcut::optionModifier};

private:
    QTemporaryDir folder_;
    QByteArray previousConfigHome_;
};

} // namespace

TEST_F(KeyboardShortcutStoreTest, WithoutAStoredChoiceTheDefaultApplies)
{
    EXPECT_EQ(KeyboardShortcutStore::storageKey(name), "HotKey-GetSuggestion");
    EXPECT_EQ(KeyboardShortcutStore::shortcut(name), optionBackslash);
    // With neither a stored choice nor a default there is no shortcut.
    EXPECT_EQ(KeyboardShortcutStore::shortcut(KeyboardShortcutName{"NoDefault", std::nullopt}), std::nullopt);
}

TEST_F(KeyboardShortcutStoreTest, TheUsersChoiceIsStoredInTheSharedSuite)
{
    const KeyboardShortcut commandK{40, 256};
    KeyboardShortcutStore::setShortcut(commandK, name);
    EXPECT_EQ(KeyboardShortcutStore::shortcut(name), commandK);
    EXPECT_EQ(sharedUserDefaults()->valueForKey("HotKey-GetSuggestion"), QVariant(R"({"keyCode":40,"modifiers":256})"));
    EXPECT_EQ(storedInFile().value("HotKey-GetSuggestion"), QVariant(R"({"keyCode":40,"modifiers":256})"));

    // A removed shortcut stays removed; it is not the default.
    KeyboardShortcutStore::setShortcut(std::nullopt, name);
    EXPECT_EQ(KeyboardShortcutStore::shortcut(name), std::nullopt);
    EXPECT_EQ(storedInFile().value("HotKey-GetSuggestion"), QVariant("null"));

    // Unlike storing no shortcut, a reset deletes the entry, and so the default applies again.
    KeyboardShortcutStore::reset(name);
    EXPECT_EQ(KeyboardShortcutStore::shortcut(name), optionBackslash);
    EXPECT_FALSE(storedInFile().contains("HotKey-GetSuggestion"));
}

TEST_F(KeyboardShortcutStoreTest, AnUnreadableStoredValueGivesTheDefault)
{
    // Broken text, an object without modifiers and values that are not text fall back to the
    // default; none of them counts as a removed shortcut.
    for (const QVariant &stored : {QVariant("not json"), QVariant(R"({"keyCode":40})"), QVariant(""), QVariant(qlonglong(5)), QVariant(true)}) {
        SCOPED_TRACE(stored.toString().toStdString());
        sharedUserDefaults()->setValueForKey(stored, "HotKey-GetSuggestion");
        EXPECT_EQ(KeyboardShortcutStore::shortcut(name), optionBackslash);
    }
}
