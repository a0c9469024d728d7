#include "SettingsTestSupport.h"

#include <Support/AwaitHelpers.h>
#include <Support/CapturingLogSink.h>

#include <QFile>
#include <QLockFile>

#include <functional>
#include <memory>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

using SettingsThatCannotBeStoredAtOnce = SettingsFolderTest;

// Makes a file read-only for this process: the owner's write permission goes, and for the
// superuser, whom permissions do not stop, the file is made immutable.
bool setReadOnly(const QString &path, bool readOnly)
{
    if (::geteuid() != 0) {
        const QFileDevice::Permissions permissions = QFileDevice::ReadOwner | (readOnly ? QFileDevice::Permissions() : QFileDevice::WriteOwner);
        return QFile::setPermissions(path, permissions);
    }
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
    flags = readOnly ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = done && ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(descriptor);
    return done;
}

// Something that keeps a suite's file from being written while it is in place; place() returns
// what takes it away again.
struct Obstacle
{
    const char *name;
    std::function<std::function<void()>(const QString &settingsPath)> place;
};

const Obstacle obstacles[] = {
    {"the lock held by another writer",
     [](const QString &path) -> std::function<void()> {
         auto lock = std::make_shared<QLockFile>(path + QStringLiteral(".lock"));
         EXPECT_TRUE(lock->tryLock(0));
         return [lock] { lock->unlock(); };
     }},
    {"a read-only settings file",
     [](const QString &path) -> std::function<void()> {
         EXPECT_TRUE(setReadOnly(path, true));
         return [path] { EXPECT_TRUE(setReadOnly(path, false)); };
     }},
};

} // namespace

// The lock is held by the test's own thread, so a write that waited for it could only return by
// giving up. A change that could not be stored stays in memory, is reported once, and reaches the
// file with the next write or, without one, from a retry on the event loop; it is announced once.
TEST_F(SettingsThatCannotBeStoredAtOnce, AChangeIsKeptUntilItIsStored)
{
    int suiteNumber = 0;
    for (const Obstacle &obstacle : obstacles) {
        SCOPED_TRACE(obstacle.name);
        const auto suite = UserDefaults::suiteNamed(QStringLiteral("com.example.kept%1").arg(++suiteNumber));
        const QString path = suite->filePath();
        suite->setValueForKey(QVariant(qlonglong(1)), QStringLiteral("Before"));
        QStringList announced;
        QObject::connect(suite.get(), &UserDefaults::valueChanged, suite.get(), [&](const QString &key) { announced.append(key); });
        TestSupport::ScopedLogCapture log;

        std::function<void()> takeAway = obstacle.place(path);
        suite->setValueForKey(QVariant(qlonglong(2)), QStringLiteral("Kept"));
        EXPECT_EQ(suite->valueForKey(QStringLiteral("Kept")), QVariant(qlonglong(2)));
        EXPECT_EQ(storedInFile(path), (QVariantMap{{"Before", qlonglong(1)}}));
        const QStringList reports = log->messagesContaining(QStringLiteral("Kept"));
        EXPECT_EQ(reports.size(), 1);
        for (const QString &report : reports)
            EXPECT_TRUE(report.contains(QStringLiteral("not stored"))) << report.toStdString();
        takeAway();

        suite->setValueForKey(QVariant(qlonglong(3)), QStringLiteral("Next"));
        EXPECT_EQ(storedInFile(path), (QVariantMap{{"Before", qlonglong(1)}, {"Kept", qlonglong(2)}, {"Next", qlonglong(3)}}));
        EXPECT_EQ(suite->valueForKey(QStringLiteral("Kept")), QVariant(qlonglong(2)));

        takeAway = obstacle.place(path);
        suite->setValueForKey(QVariant(qlonglong(4)), QStringLiteral("Retried"));
        takeAway();
        EXPECT_TRUE(TestSupport::waitUntil([&] { return storedInFile(path).contains(QStringLiteral("Retried")); }));
        EXPECT_EQ(storedInFile(path).size(), 4);
        EXPECT_EQ(announced, QStringList({"Kept", "Next", "Retried"}));
    }
}

// A suite that goes away while its changes still cannot be stored waits a while for the lock and
// then says which were not stored.
TEST_F(SettingsThatCannotBeStoredAtOnce, ChangesStillUnstoredAtTheEndAreReported)
{
    UserDefaultsTiming timing;
    timing.lockWaitAtEnd = std::chrono::milliseconds(20);
    auto suite = UserDefaults::suiteNamed(QStringLiteral("com.example.unstored"), timing);
    const QString path = suite->filePath();
    QLockFile lock(path + QStringLiteral(".lock"));
    ASSERT_TRUE(lock.tryLock(0));
    TestSupport::ScopedLogCapture log;
    suite->setValueForKey(QVariant(true), QStringLiteral("Unstored"));
    log->clear();
    suite.reset();
    const QStringList reports = log->messagesContaining(QStringLiteral("Unstored"));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].startsWith(QStringLiteral("[ERROR]"))) << reports[0].toStdString();
    EXPECT_TRUE(reports[0].contains(QStringLiteral("not stored"))) << reports[0].toStdString();
    EXPECT_FALSE(QFile::exists(path));
}
