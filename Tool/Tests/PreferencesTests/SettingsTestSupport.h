#pragma once

#include <Preferences/SharedUserDefaults.h>
#include <Preferences/UserDefaultsType.h>

#include <Platform/PropertyList.h>
#include <Support/SettingsSupport/MemoryStore.h>

#include <QTemporaryDir>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <sys/stat.h>

using TestSupport::MemoryStore;

// The settings in a suite's file as another process reads them; empty when it has none.
inline QVariantMap storedInFile(const QString &path)
{
    return Platform::PropertyList::readFile(path).value_or(QVariant()).toMap();
}

// The permission bits of the file or folder itself (a link is not followed); -1 when there is none.
inline int posixMode(const QString &path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

// Gives one test a settings folder of its own ($XDG_CONFIG_HOME, created by the suite) and points
// the shared suite at it; both are put back afterwards.
class SettingsFolderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        previousConfigHome_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome()));
        setSharedUserDefaults(nullptr);
    }
    void TearDown() override
    {
        setSharedUserDefaults(nullptr);
        qputenv("XDG_CONFIG_HOME", previousConfigHome_);
    }

    QString configHome() const { return root_.filePath(QStringLiteral("config")); }
    QString suitePath(const QString &suiteName) const { return configHome() + u'/' + suiteName + QStringLiteral(".plist"); }

private:
    QTemporaryDir root_;
    QByteArray previousConfigHome_;
};
