#include "SettingsTestSupport.h"
#include "SuiteWriterProcess.h"

#include <Preferences/AppStorage.h>
#include <Preferences/UserDefaultPreferenceKeys.h>
#include <UserDefaultsObserver/UserDefaultsObserver.h>

#include <Logger/ProductConfiguration.h>
#include <Platform/PropertyList.h>
#include <Support/AwaitHelpers.h>

#include <QDir>
#include <QSignalSpy>

#include <map>
#include <optional>
#include <memory>
#include <vector>

namespace {

using ProcessesSharingASuite = SettingsFolderTest;

} // namespace

// Every write takes the lock and merges into the file's current content, so two processes writing
// different keys at the same time lose none of each other's keys.
TEST_F(ProcessesSharingASuite, TwoWritersOfDistinctKeysLoseNothing)
{
    // A write that finds the lock free reads and writes the whole file, so a writer that a loaded
    // machine leaves running alone takes time growing with the square of the count, and the
    // sanitizers make each write about ten times slower. Each writer goes on until it has taken in
    // the other's writes, so the smaller count still makes the two overlap.
#if defined(__SANITIZE_ADDRESS__)
    const int count = 200;
#else
    const int count = 1000;
#endif
    // On a memory file system where there is one: each write syncs the file to disk, which on a
    // disk makes 2000 writes in turn take most of a minute, and the syncing is not what is tested.
    const QDir memory(QStringLiteral("/dev/shm"));
    std::optional<QTemporaryDir> folder;
    if (memory.exists())
        folder.emplace(memory.filePath(QStringLiteral("navello-settings-XXXXXX")));
    if (!folder || !folder->isValid())
        folder.emplace();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder->path()));
    const QString path = folder->filePath(QStringLiteral("com.example.concurrent.plist"));

    const QString name = QStringLiteral("com.example.concurrent");
    const QStringList prefixes{QStringLiteral("first"), QStringLiteral("second")};
    std::vector<std::unique_ptr<QProcess>> writers;
    for (qsizetype w = 0; w < prefixes.size(); ++w) {
        const QString otherKey = prefixes[1 - w] + u'0';
        auto writer = std::make_unique<QProcess>();
        writer->start(QStringLiteral(SUITE_WRITER), {name, QStringLiteral("fill"), prefixes[w], QString::number(count), otherKey});
        ASSERT_TRUE(writer->waitForReadyRead(30000)) << writer->errorString().toStdString();
        ASSERT_EQ(writer->readLine().trimmed(), "ready");
        writers.push_back(std::move(writer));
    }
    // Both start writing at once: QProcess holds what is written until its process is waited on.
    for (const auto &writer : writers) {
        writer->write("go\n");
        ASSERT_TRUE(writer->waitForBytesWritten(30000));
    }
    std::vector<int> written;
    for (const auto &writer : writers) {
        ASSERT_TRUE(writer->waitForFinished(240000));
        ASSERT_EQ(writer->exitCode(), 0) << writer->readAllStandardError().toStdString();
        written.push_back(writer->readLine().trimmed().toInt());
        ASSERT_GE(written.back(), count);
    }

    const QVariantMap values = Platform::PropertyList::readFile(path).value_or(QVariant()).toMap();
    ASSERT_EQ(values.size(), written[0] + written[1]);
    for (qsizetype w = 0; w < prefixes.size(); ++w) {
        for (int i = 0; i < written[w]; ++i)
            ASSERT_EQ(values.value(prefixes[w] + QString::number(i)), QVariant(qlonglong(i))) << prefixes[w].toStdString() << i;
    }
}

// A change made by another process reaches observers and bindings here within a second, once per
// key whose value changed.
TEST_F(ProcessesSharingASuite, AnotherProcessesChangeReachesObserversAndBindingsOnce)
{
    const std::shared_ptr<UserDefaults> suite = sharedUserDefaults();
    suite->setValueForKey(QVariant(qlonglong(1)), QStringLiteral("Changed"));
    suite->setValueForKey(QVariant(QStringLiteral("same")), QStringLiteral("Unchanged"));

    const QStringList keys{"Changed", "Unchanged", "Added", "Untouched", "RealtimeSuggestionToggle"};
    std::map<QString, int> notices;
    std::vector<std::unique_ptr<UserDefaultsObserver>> observers;
    for (const QString &key : keys) {
        auto observer = std::make_unique<UserDefaultsObserver>(suite.get(), QStringList{key}, nullptr);
        observer->setOnChange([&notices, key] { ++notices[key]; });
        observers.push_back(std::move(observer));
    }
    AppStorage binding(&UserDefaultPreferenceKeys::realtimeSuggestionToggle);
    QSignalSpy bindingChanged(&binding, &AppStorage::valueChanged);
    EXPECT_EQ(binding.value(), QVariant(true));

    runSuiteWriter({appGroupSuiteName(), QStringLiteral("set"), QStringLiteral("Changed"), QStringLiteral("integer"), QStringLiteral("10"),
                    QStringLiteral("Unchanged"), QStringLiteral("string"), QStringLiteral("same"), QStringLiteral("Added"),
                    QStringLiteral("integer"), QStringLiteral("3"), QStringLiteral("RealtimeSuggestionToggle"), QStringLiteral("bool"),
                    QStringLiteral("false")});
    ASSERT_EQ(bindingChanged.count(), 0);
    ASSERT_TRUE(bindingChanged.wait(1000)) << "the binding did not hear the other process within a second";
    EXPECT_EQ(binding.value(), QVariant(false));
    EXPECT_EQ(suite->valueForKey(QStringLiteral("Added")), QVariant(qlonglong(3)));

    // Another write, heard after every file event of the first, shows that none announces again.
    runSuiteWriter({appGroupSuiteName(), QStringLiteral("set"), QStringLiteral("Untouched"), QStringLiteral("bool"), QStringLiteral("true")});
    QSignalSpy last(suite.get(), &UserDefaults::valueChanged);
    ASSERT_TRUE(last.wait(1000));
    EXPECT_EQ(notices, (std::map<QString, int>{{"Changed", 1}, {"Added", 1}, {"RealtimeSuggestionToggle", 1}, {"Untouched", 1}}));
    EXPECT_EQ(bindingChanged.count(), 1);
}

// Under a stream of other processes' writes the suite reads the file at most once per interval,
// but the last change of the stream is always taken in: heard when the interval ends.
TEST_F(ProcessesSharingASuite, ChangesWithinTheFollowIntervalAreTakenInWhenItEnds)
{
    UserDefaultsTiming timing;
    timing.followInterval = std::chrono::seconds(3);
    const QString name = QStringLiteral("com.example.follow");
    const auto suite = UserDefaults::suiteNamed(name, timing);
    QStringList announced;
    QObject::connect(suite.get(), &UserDefaults::valueChanged, suite.get(), [&](const QString &key) { announced.append(key); });

    runSuiteWriter({name, QStringLiteral("set"), QStringLiteral("First"), QStringLiteral("integer"), QStringLiteral("1")});
    ASSERT_TRUE(TestSupport::waitUntil([&] { return announced.contains(QStringLiteral("First")); }));
    runSuiteWriter({name, QStringLiteral("set"), QStringLiteral("Second"), QStringLiteral("integer"), QStringLiteral("2")});
    runSuiteWriter({name, QStringLiteral("set"), QStringLiteral("Third"), QStringLiteral("integer"), QStringLiteral("3")});
    ASSERT_TRUE(TestSupport::waitUntil([&] { return announced.contains(QStringLiteral("Third")); }));
    EXPECT_EQ(announced, QStringList({"First", "Second", "Third"}));
    EXPECT_EQ(suite->valueForKey(QStringLiteral("Second")), QVariant(qlonglong(2)));
}

// A read answers from memory only while the file is still the version memory holds: what another
// process finished writing before the read began is read at once, though this process's event
// loop has not heard of it yet. Each change is announced once, from the event loop.
TEST_F(ProcessesSharingASuite, AReadSeesWhatAnotherProcessWroteBeforeIt)
{
    const QString name = QStringLiteral("com.example.fresh");
    const auto suite = UserDefaults::suiteNamed(name);
    QStringList announced;
    QObject::connect(suite.get(), &UserDefaults::valueChanged, suite.get(), [&](const QString &key) { announced.append(key); });

    // The writers are waited for without running the event loop.
    for (const char *value : {"1", "2", "3"}) {
        runSuiteWriter({name, QStringLiteral("set"), QStringLiteral("Written"), QStringLiteral("integer"), QString::fromLatin1(value)});
        EXPECT_EQ(suite->valueForKey(QStringLiteral("Written")), QVariant(QByteArray(value).toLongLong()));
    }
    EXPECT_TRUE(announced.isEmpty());

    // The file events of those writes bring nothing new in: only the next write is announced again.
    runSuiteWriter({name, QStringLiteral("set"), QStringLiteral("Marker"), QStringLiteral("bool"), QStringLiteral("true")});
    ASSERT_TRUE(TestSupport::waitUntil([&] { return announced.size() >= 4; }));
    EXPECT_EQ(announced.count(QStringLiteral("Written")), 3);
    EXPECT_EQ(announced.count(QStringLiteral("Marker")), 1);
}
