/*
 * Checks where a bundle and the user's directories are found, and that a bundle's Info.plist is
 * not cached. The main bundle path and the environment variables belong to the whole process, so
 * the tests that change them also reset them.
 */
#include <Platform/Bundle.h>
#include <Platform/UserDirectories.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using Platform::Bundle;

TEST(Bundle, ReadsTheInfoDictionaryAnewOnEveryCall)
{
    QTemporaryDir dir;
    const QString bundlePath = dir.filePath("Test.app");
    ASSERT_TRUE(QDir().mkpath(bundlePath + "/Contents"));
    const Bundle bundle(bundlePath);
    // No Info.plist has been written yet, and a missing file gives an empty dictionary.
    EXPECT_TRUE(bundle.infoDictionary().isEmpty());

    // The file is closed when the lambda returns, so the text is on disk before the next read. The
    // same Bundle object must then see the new value.
    auto writeInfo = [&](const QByteArray &value) {
        QFile file(bundle.infoPlistPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("<plist version=\"1.0\"><dict><key>APP_VERSION</key><string>" + value + "</string></dict></plist>");
    };
    writeInfo("1.0");
    EXPECT_EQ(bundle.infoDictionary().value("APP_VERSION"), "1.0");
    writeInfo("2.0");
    EXPECT_EQ(bundle.infoDictionary().value("APP_VERSION"), "2.0");
}

TEST(Bundle, MainFollowsTheOverrideAndFallsBackToTheExecutable)
{
    Bundle::setMainBundlePath("/somewhere/Else.app");
    EXPECT_EQ(Bundle::main().bundlePath(), "/somewhere/Else.app");
    EXPECT_EQ(Bundle::main().resourcesPath(), "/somewhere/Else.app/Contents/Resources");
    // An empty path removes the override.
    Bundle::setMainBundlePath({});
    // A test executable sits outside any bundle: its folder stands in and has no Info.plist.
    EXPECT_EQ(Bundle::main().bundlePath(), QCoreApplication::applicationDirPath());
}

TEST(UserDirectories, FollowTheEnvironment)
{
    const QByteArray home = qgetenv("HOME");
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", "/tmp/some-home");
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(Platform::homeDirectory(), "/tmp/some-home");
    EXPECT_EQ(Platform::configHome(), "/tmp/some-home/.config");
    // Only an absolute XDG_CONFIG_HOME counts; a relative one gives the same result as none, which
    // is .config under HOME.
    qputenv("XDG_CONFIG_HOME", "relative/is/ignored");
    EXPECT_EQ(Platform::configHome(), "/tmp/some-home/.config");
    qputenv("XDG_CONFIG_HOME", "/tmp/cfg");
    EXPECT_EQ(Platform::configHome(), "/tmp/cfg");
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", config);
}
