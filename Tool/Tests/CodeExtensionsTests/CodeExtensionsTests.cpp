/*
 * Checks a keyboard shortcut's default value and JSON form, the directory test and the identity
 * questions asked of a running application. Most of the tests need only plain values or a
 * temporary folder. Whether an application is the current one depends on the process-wide main
 * bundle, so that test installs a bundle through a scoped helper and removes it before the next
 * case.
 */
#include <CodeExtensions/FileManager.h>
#include <CodeExtensions/KeyboardShortcutName.h>
#include <CodeExtensions/RunningApplication.h>

#include <Platform/Bundle.h>
#include <Platform/PropertyList.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <future>
#include <vector>

namespace {

// Points the main bundle at a bundle of its own for the life of the object.
class ScopedMainBundle
{
public:
    // Without an identifier the key is left out of the property list, which makes a bundle that
    // has none.
    explicit ScopedMainBundle(const std::optional<QString> &bundleIdentifier)
    {
        const QString contents = folder_.path() + QStringLiteral("/Test.app/Contents");
        QDir().mkpath(contents);
        QVariantMap info{{QStringLiteral("CFBundleName"), QStringLiteral("Test")}};
        if (bundleIdentifier)
            info.insert(QStringLiteral("CFBundleIdentifier"), *bundleIdentifier);
        QFile file(contents + QStringLiteral("/Info.plist"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Platform::PropertyList::toXml(info).value());
        file.close();
        // Set only after the file is closed, so that the property list is complete on disk before
        // it can be read through this path.
        Platform::Bundle::setMainBundlePath(folder_.path() + QStringLiteral("/Test.app"));
    }
    // The body runs before folder_ is destroyed, so the path is cleared while the folder still
    // exists. It is cleared and not put back to an earlier value, so two of these objects must not
    // overlap.
    ~ScopedMainBundle() { Platform::Bundle::setMainBundlePath({}); }

private:
    QTemporaryDir folder_;
};

} // namespace

TEST(KeyboardShortcutName, GetSuggestionDefaultsToOptionBackslash)
{
    const KeyboardShortcutName name = getSuggestionShortcut();
    EXPECT_EQ(name.rawValue, "GetSuggestion");
    ASSERT_TRUE(name.defaultShortcut);
    EXPECT_EQ(name.defaultShortcut->keyCode, 42);
    EXPECT_EQ(name.defaultShortcut->modifiers, 2048);
}

TEST(KeyboardShortcutName, EveryThreadGetsACopyOfTheSameValue)
{
    std::vector<std::future<KeyboardShortcutName>> askers;
    // The async policy gives each call its own thread; a deferred call would run inside get() on
    // the test's thread.
    for (int thread = 0; thread < 4; ++thread)
        askers.push_back(std::async(std::launch::async, getSuggestionShortcut));
    for (auto &asker : askers)
        EXPECT_EQ(asker.get(), getSuggestionShortcut());
}

TEST(KeyboardShortcut, JsonForm)
{
    const KeyboardShortcut shortcut{KeyboardShortcut::backslashKey, KeyboardShortcut::optionModifier};
    // The library sorts object keys by default, so the text is stable; the next line reads the
    // keys in the other order.
    EXPECT_EQ(nlohmann::json(shortcut).dump(), R"({"keyCode":42,"modifiers":2048})");
    EXPECT_EQ(nlohmann::json::parse(R"({"modifiers":256,"keyCode":0})").get<KeyboardShortcut>(), (KeyboardShortcut{0, 256}));
    // A missing key, a fraction, a text and an array must all be refused. A plain integer read
    // would turn 42.5 into 42 without an error.
    for (const char *broken : {R"({"keyCode":42})", R"({"keyCode":42.5,"modifiers":0})", R"({"keyCode":"42","modifiers":0})", "[]"}) {
        SCOPED_TRACE(broken);
        EXPECT_THROW(nlohmann::json::parse(broken).get<KeyboardShortcut>(), nlohmann::json::exception);
    }
}

TEST(FileManager, DirectoryExists)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile file(folder.filePath("file.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The link points to a directory, so it has to count as one.
    ASSERT_TRUE(QFile::link(folder.path(), folder.filePath("link")));

    EXPECT_TRUE(FileManager::directoryExists(folder.path()));
    EXPECT_TRUE(FileManager::directoryExists(folder.filePath("link")));
    EXPECT_FALSE(FileManager::directoryExists(folder.filePath("file.txt")));
    EXPECT_FALSE(FileManager::directoryExists(folder.filePath("missing")));
    EXPECT_FALSE(FileManager::directoryExists(QString()));
}

TEST(RunningApplication, IsXcodeOnlyForTheExactIdentifier)
{
    EXPECT_TRUE(RunningApplication{"com.apple.dt.Xcode"}.isXcode());
    EXPECT_FALSE(RunningApplication{"com.apple.dt.xcode"}.isXcode());
    EXPECT_FALSE(RunningApplication{"com.apple.dt.Xcode.Helper"}.isXcode());
    EXPECT_FALSE(RunningApplication{std::nullopt}.isXcode());
}

TEST(RunningApplication, IsCurrentApplicationComparesWithTheMainBundle)
{
    {
        const ScopedMainBundle bundle(QStringLiteral("com.example.navello.Test"));
        EXPECT_TRUE(RunningApplication{"com.example.navello.Test"}.isCurrentApplication());
        EXPECT_FALSE(RunningApplication{"com.example.navello.test"}.isCurrentApplication());
        EXPECT_FALSE(RunningApplication{std::nullopt}.isCurrentApplication());
    }
    {
        const ScopedMainBundle bundle(std::nullopt);
        // Two missing identifiers count as equal, while a missing one never matches the named
        // bundle above.
        EXPECT_TRUE(RunningApplication{std::nullopt}.isCurrentApplication());
        EXPECT_FALSE(RunningApplication{"com.example.navello.Test"}.isCurrentApplication());
    }
}
