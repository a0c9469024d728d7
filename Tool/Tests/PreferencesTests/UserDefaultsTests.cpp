#include "SettingsTestSupport.h"
#include "SuiteWriterProcess.h"

#include <Preferences/UserDefaultPreferenceKeys.h>

#include <Logger/ProductConfiguration.h>
#include <Platform/Bundle.h>
#include <Platform/PropertyList.h>
#include <Support/AwaitHelpers.h>
#include <Support/CapturingLogSink.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPoint>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <thread>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using Keys = UserDefaultPreferenceKeys;
using UserDefaultsSuite = SettingsFolderTest;

QVariantMap everyKind()
{
    return {
        {"bool", true},
        {"integer", qlonglong(-9007199254740993)},
        {"real", 2.5},
        {"text", QStringLiteral("中文 <&>")},
        {"data", QByteArray("\x00\x01\xff", 3)},
        {"date", QDateTime(QDate(2026, 12, 16), QTime(11, 12, 13), Qt::UTC)},
        {"array", QVariantList{qlonglong(1), QStringLiteral("two")}},
        {"dictionary", QVariantMap{{"account::a", QStringLiteral("value")}}},
    };
}

// Runs a Python program with the arguments to its end; its standard output.
QByteArray runPython(const QString &program, const QStringList &arguments)
{
    QProcess python;
    python.start(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), program} + arguments);
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        ADD_FAILURE() << python.readAllStandardError().toStdString();
    return python.readAllStandardOutput();
}

// Python's plistlib, an independent reader, finds everyKind() in the file.
void expectPythonReadsEveryKind(const QString &path)
{
    const QString script = QStringLiteral(R"(
import plistlib, sys, datetime
with open(sys.argv[1], 'rb') as f:
    v = plistlib.load(f)
assert v['bool'] is True
assert v['integer'] == -9007199254740993
assert v['real'] == 2.5 and isinstance(v['real'], float)
assert v['text'] == '中文 <&>'
assert v['data'] == b'\x00\x01\xff'
assert v['date'].replace(tzinfo=None) == datetime.datetime(2026, 12, 16, 11, 12, 13)
assert v['array'] == [1, 'two']
assert v['dictionary'] == {'account::a': 'value'}
print('ok')
)");
    EXPECT_EQ(runPython(script, {path}).trimmed(), "ok");
}

// A bundle whose Info.plist holds the given keys becomes the main bundle for one scope.
class ScopedMainBundle
{
public:
    explicit ScopedMainBundle(const QVariantMap &info)
    {
        const QString contents = folder_.filePath(QStringLiteral("Test.app/Contents"));
        QDir().mkpath(contents);
        QFile file(contents + QStringLiteral("/Info.plist"));
        if (file.open(QIODevice::WriteOnly))
            file.write(*Platform::PropertyList::toXml(info));
        Platform::Bundle::setMainBundlePath(folder_.filePath(QStringLiteral("Test.app")));
    }
    ~ScopedMainBundle() { Platform::Bundle::setMainBundlePath(QString()); }

private:
    QTemporaryDir folder_;
};

} // namespace

TEST_F(UserDefaultsSuite, AReadCreatesNeitherTheFileNorTheKey)
{
    const auto suite = UserDefaults::suiteNamed(QStringLiteral("com.example.reads"));
    ASSERT_TRUE(suite);
    EXPECT_FALSE(suite->value(&Keys::isLogin));
    EXPECT_EQ(suite->value(&Keys::customCommands), CustomCommand::builtInCommands());
    EXPECT_EQ(suite->valueForKey(QStringLiteral("isLogin")), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(suite->filePath()));
    EXPECT_EQ(suite->filePath(), suitePath(QStringLiteral("com.example.reads")));
}

// The file is a property list any reader understands, every kind keeps its type, and only the owner
// may read the file and the folder made for it.
TEST_F(UserDefaultsSuite, ValuesKeepTheirTypesInAnOwnerOnlyPropertyList)
{
    const auto suite = UserDefaults::suiteNamed(QStringLiteral("com.example.kinds"));
    const QVariantMap values = everyKind();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        suite->setValueForKey(*it, it.key());
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        EXPECT_EQ(suite->valueForKey(it.key()), *it) << it.key().toStdString();

    EXPECT_EQ(Platform::PropertyList::readFile(suite->filePath()), QVariant(values));
    EXPECT_EQ(posixMode(suite->filePath()), 0600);
    EXPECT_EQ(posixMode(configHome()), 0700);

    expectPythonReadsEveryKind(suite->filePath());
}

TEST_F(UserDefaultsSuite, RefusedNames)
{
    const ScopedMainBundle bundle({{"CFBundleIdentifier", QStringLiteral("com.example.app")}});
    for (const char *name : {"", "NSGlobalDomain", "com.example.app", "a/b", "../up", ".", ".."}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(UserDefaults::suiteNamed(QString::fromUtf8(name)));
    }
    EXPECT_TRUE(UserDefaults::suiteNamed(QStringLiteral(".group")));
    EXPECT_EQ(UserDefaults::standard()->filePath(), suitePath(QStringLiteral("com.example.app")));
}

TEST_F(UserDefaultsSuite, SharedSuiteIsTheAppGroupAndFallsBackWithOneErrorLine)
{
    {
        TestSupport::ScopedLogCapture log;
        EXPECT_EQ(sharedUserDefaults()->suiteName(), appGroupSuiteName());
        EXPECT_EQ(sharedUserDefaults(), sharedUserDefaults());
        EXPECT_TRUE(log->messagesContaining(QStringLiteral("shared settings suite")).isEmpty());
    }
    // The platform refuses the application's own identifier as a suite name.
    const ScopedMainBundle bundle({{"CFBundleIdentifier", QStringLiteral("com.example.same.group")},
                                   {"BUNDLE_IDENTIFIER_BASE", QStringLiteral("com.example.same")}});
    TestSupport::ScopedLogCapture log;
    const auto fallback = openSharedUserDefaults();
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->filePath(), suitePath(QStringLiteral("com.example.same.group")));
    const QStringList lines = log->messagesContaining(QStringLiteral("com.example.same.group"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("[ERROR]"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("Failed to open the shared settings suite")));
}

// A write in this process is announced before it returns, on the writing thread, once per key
// whose stored value changed; an equal value is no change, another type is.
TEST_F(UserDefaultsSuite, WritesAnnounceChangedKeysOnTheWritingThread)
{
    const auto suite = UserDefaults::suiteNamed(QStringLiteral("com.example.notices"));
    QStringList announced;
    QList<QThread *> threads;
    QObject::connect(suite.get(), &UserDefaults::valueChanged, suite.get(), [&](const QString &key) {
        announced.append(key);
        threads.append(QThread::currentThread());
    }, Qt::DirectConnection);

    QThread *writer = nullptr;
    std::thread thread([&] {
        writer = QThread::currentThread();
        suite->setValueForKey(QVariant(true), QStringLiteral("A"));
        suite->setValueForKey(QVariant(true), QStringLiteral("A"));
        suite->setValueForKey(QVariant(qlonglong(1)), QStringLiteral("A"));
        suite->setValueForKey(std::nullopt, QStringLiteral("Missing"));
        suite->setValueForKey(std::nullopt, QStringLiteral("A"));
    });
    thread.join();
    EXPECT_EQ(announced, QStringList({"A", "A", "A"}));
    EXPECT_EQ(threads, QList<QThread *>({writer, writer, writer}));
}

TEST_F(UserDefaultsSuite, AWriteKeepsWhatAnotherProcessWroteAndAnnouncesIt)
{
    const QString name = QStringLiteral("com.example.merge");
    const auto suite = UserDefaults::suiteNamed(name);
    suite->setValueForKey(QVariant(qlonglong(1)), QStringLiteral("Local"));
    QStringList announced;
    QObject::connect(suite.get(), &UserDefaults::valueChanged, suite.get(), [&](const QString &key) { announced.append(key); });

    runSuiteWriter({name, QStringLiteral("set"), QStringLiteral("External"), QStringLiteral("string"), QStringLiteral("x")});
    // No event has been processed yet, so only the merge can bring the other process's key in.
    suite->setValueForKey(QVariant(qlonglong(2)), QStringLiteral("Local"));
    EXPECT_EQ(Platform::PropertyList::readFile(suite->filePath()),
              QVariant(QVariantMap{{"Local", qlonglong(2)}, {"External", QStringLiteral("x")}}));
    EXPECT_EQ(suite->valueForKey(QStringLiteral("External")), QVariant(QStringLiteral("x")));
    EXPECT_TRUE(announced.contains(QStringLiteral("External")));

    // The file events of the first write arrive after the merge and announce nothing again.
    runSuiteWriter({name, QStringLiteral("set"), QStringLiteral("Marker"), QStringLiteral("bool"), QStringLiteral("true")});
    QSignalSpy marker(suite.get(), &UserDefaults::valueChanged);
    ASSERT_TRUE(marker.wait(5000));
    EXPECT_EQ(announced.count(QStringLiteral("External")), 1);
    EXPECT_EQ(announced.count(QStringLiteral("Local")), 1);
}

TEST_F(UserDefaultsSuite, RefusesValuesThatAreNoPropertyList)
{
    const auto suite = UserDefaults::suiteNamed(QStringLiteral("com.example.refuse"));
    TestSupport::ScopedLogCapture log;
    suite->setValueForKey(QVariant(QPoint(1, 2)), QStringLiteral("Point"));
    EXPECT_EQ(suite->valueForKey(QStringLiteral("Point")), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(suite->filePath()));
    EXPECT_EQ(log->messagesContaining(QStringLiteral("Point")).size(), 1);
}

TEST_F(UserDefaultsSuite, AFileThatIsNoPropertyListReadsAsDefaultsAndIsRewrittenByAWrite)
{
    TestSupport::ScopedLogCapture log;
    QDir().mkpath(configHome());
    QFile file(suitePath(QStringLiteral("com.example.broken")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a property list");
    file.close();

    const auto suite = UserDefaults::suiteNamed(QStringLiteral("com.example.broken"));
    EXPECT_TRUE(suite->value(&Keys::acceptSuggestionWithTab));
    suite->set(false, &Keys::acceptSuggestionWithTab);
    EXPECT_EQ(Platform::PropertyList::readFile(suite->filePath()), QVariant(QVariantMap{{"AcceptSuggestionWithTab", false}}));
}

// The other form of property list (binary) is a settings file as well: every kind reads with its
// type, and a write keeps it all.
TEST_F(UserDefaultsSuite, ABinaryPropertyListIsReadAndKeptByTheNextWrite)
{
    QDir().mkpath(configHome());
    const QString path = suitePath(QStringLiteral("com.example.binary"));
    runPython(QStringLiteral(R"(
import plistlib, sys, datetime
v = {'bool': True, 'integer': -9007199254740993, 'real': 2.5, 'text': '中文 <&>', 'data': b'\x00\x01\xff',
     'date': datetime.datetime(2026, 12, 16, 11, 12, 13), 'array': [1, 'two'], 'dictionary': {'account::a': 'value'}}
with open(sys.argv[1], 'wb') as f:
    plistlib.dump(v, f, fmt=plistlib.FMT_BINARY)
)"),
              {path});
    const auto suite = UserDefaults::suiteNamed(QStringLiteral("com.example.binary"));
    const QVariantMap values = everyKind();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const std::optional<QVariant> value = suite->valueForKey(it.key());
        ASSERT_TRUE(value) << it.key().toStdString();
        EXPECT_EQ(value->typeId(), it->typeId()) << it.key().toStdString();
        EXPECT_EQ(*value, *it) << it.key().toStdString();
    }
    suite->setValueForKey(QVariant(true), QStringLiteral("Added"));
    QVariantMap expected = values;
    expected.insert(QStringLiteral("Added"), true);
    EXPECT_EQ(storedInFile(path), expected);
    expectPythonReadsEveryKind(path);
}

// Memory and file agree on every text, as a key, as a value and nested: control characters are
// stored as they are (in the binary form where the XML form cannot carry them), while NUL and
// unpaired surrogates, which no property list holds, are refused with an error line.
TEST_F(UserDefaultsSuite, TextIsStoredAsItIsOrRefused)
{
    struct Case
    {
        const char *name;
        QString key;
        QVariant value;
        bool stored;
    };
    const Case cases[] = {
        {"tab, line feed and carriage return", QStringLiteral("Text"), QStringLiteral("a\tb\nc\rd\r\n"), true},
        {"carriage return in a key", QStringLiteral("Key\r"), QStringLiteral("x"), true},
        {"escape in a value", QStringLiteral("Escape"), QStringLiteral("\x1b[31m"), true},
        {"control character in a key", QStringLiteral("Bell\a"), QStringLiteral("x"), true},
        {"control character in a nested key", QStringLiteral("Nested"), QVariantMap{{QStringLiteral("in\x01"), qlonglong(1)}}, true},
        {"control character in a list", QStringLiteral("List"), QVariantList{QStringLiteral("\x02")}, true},
        {"NUL in a value", QStringLiteral("Nul"), QString(QStringLiteral("a%1b")).arg(QChar(0)), false},
        {"NUL in a key", QString(QStringLiteral("Nul%1")).arg(QChar(0)), QStringLiteral("x"), false},
        {"unpaired surrogate", QStringLiteral("Surrogate"), QString(QChar(0xD800)), false},
    };
    const auto suite = UserDefaults::suiteNamed(QStringLiteral("com.example.text"));
    suite->setValueForKey(QVariant(true), QStringLiteral("First"));
    QVariantMap stored{{"First", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::ScopedLogCapture log;
        suite->setValueForKey(c.value, c.key);
        if (c.stored) {
            stored.insert(c.key, c.value);
            EXPECT_EQ(suite->valueForKey(c.key), c.value);
        } else {
            EXPECT_EQ(suite->valueForKey(c.key), std::nullopt);
            EXPECT_EQ(log->entries().size(), 1);
        }
        EXPECT_EQ(storedInFile(suite->filePath()), stored);
    }
    const QString script = QStringLiteral(R"(
import json, plistlib, sys
assert plistlib.load(open(sys.argv[1], 'rb')) == json.loads(sys.argv[2])
print('ok')
)");
    const QByteArray expected = QJsonDocument(QJsonObject::fromVariantMap(stored)).toJson(QJsonDocument::Compact);
    EXPECT_EQ(runPython(script, {suite->filePath(), QString::fromUtf8(expected)}).trimmed(), "ok");
}

// A write reads the file only when it is another version than the one in memory: an edit in place
// that keeps its inode, size and modification time is not seen, and the write stores memory's
// version.
TEST_F(UserDefaultsSuite, AWriteReadsTheFileOnlyWhenItIsAnotherVersion)
{
    const auto suite = UserDefaults::suiteNamed(QStringLiteral("com.example.version"));
    suite->setValueForKey(QVariant(QStringLiteral("aaaa")), QStringLiteral("Text"));
    const QByteArray path = QFile::encodeName(suite->filePath());
    struct stat before {};
    ASSERT_EQ(::stat(path.constData(), &before), 0);
    QFile file(suite->filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray content = file.readAll();
    content.replace("aaaa", "bbbb");
    ASSERT_TRUE(file.seek(0));
    ASSERT_EQ(file.write(content), content.size());
    file.close();
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);

    suite->setValueForKey(QVariant(true), QStringLiteral("Other"));
    EXPECT_EQ(storedInFile(suite->filePath()), (QVariantMap{{"Text", QStringLiteral("aaaa")}, {"Other", true}}));
}

// Every write is in the file when it returns, also each of several in one pass of the event loop,
// as a click's handler makes them before it asks another process to read them.
TEST_F(UserDefaultsSuite, EveryWriteOfAnEventLoopPassIsInTheFileWhenItReturns)
{
    const auto suite = UserDefaults::suiteNamed(QStringLiteral("com.example.pass"));
    const QString path = suite->filePath();
    QList<QVariantMap> afterEach;
    QTimer::singleShot(0, suite.get(), [&] {
        for (const char *key : {"First", "Second", "Third"}) {
            suite->setValueForKey(QVariant(qlonglong(afterEach.size())), QString::fromLatin1(key));
            afterEach.append(storedInFile(path));
        }
    });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return afterEach.size() == 3; }));
    EXPECT_EQ(afterEach, (QList<QVariantMap>{{{"First", qlonglong(0)}},
                                             {{"First", qlonglong(0)}, {"Second", qlonglong(1)}},
                                             {{"First", qlonglong(0)}, {"Second", qlonglong(1)}, {"Third", qlonglong(2)}}}));
}
