/*
 * Exercises a writer that appends log lines to a live file, moves the file aside once it is too
 * large, and keeps a limited number of moved files. appendLine queues a line, so the tests go
 * through waitUntilWritten or the writer's destructor before they look at the disk. The fixture
 * gives each test a temporary root and a fixed clock, which makes the moved file's name
 * predictable; tests that depend on a lock's age bring another clock. Folders, links, big files
 * and locks are mostly laid out before the writer gets its first line.
 */
#include <Logger/FileLoggerImplementation.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <Support/NamedRow.h>
#include <Support/QtPrinters.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// The fixed time of the fixture's clock. Its digits reappear in the name that rotatedFile()
// returns, so the two must be changed together.
const QDateTime rotationTime(QDate(2031, 5, 6), QTime(7, 8, 9), Qt::LocalTime);
// Already ends in a line feed, and the writer adds no second one, so a written line takes exactly
// line.size() bytes, which is 71.
const QByteArray line = "[INFO] [2031-05-06T07:08:09] at file: f line: 1 function: g message: m\n";

class FileLoggerImplementationTest : public testing::Test
{
protected:
    // The product's limits unless a test says otherwise; a folder of the test's own.
    FileLoggerImplementation::Configuration configuration()
    {
        FileLoggerImplementation::Configuration configuration;
        configuration.folder = folder();
        configuration.baseName = QStringLiteral("com.example.product");
        configuration.clock = [] { return rotationTime; };
        return configuration;
    }

    // Several levels below the temporary root and absent at first, so the writer has to create the
    // parents too unless a test makes the folder beforehand.
    QString folder() const { return root_.filePath(QStringLiteral("Library/Logs/OrvantaNavello")); }
    QString path(const QString &name) const { return folder() + u'/' + name; }
    QString liveFile() const { return path(QStringLiteral("com.example.product.log")); }
    QString lockFile() const { return path(QStringLiteral("com.example.product.log.lock")); }
    QString rotatedFile() const { return path(QStringLiteral("com.example.product-20310506070809.log")); }

    // The log folder as the writer makes it: only its owner may use it.
    void makeFolder() const
    {
        ASSERT_TRUE(QDir().mkpath(folder()));
        ASSERT_TRUE(QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    // A file of the given size whose content is holes (no disk space used) after a marker.
    void makeFile(const QString &file, qint64 size, const QByteArray &marker = "existing\n") const
    {
        makeFolder();
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Cut to the size, so that size 0 gives an empty file. With size 10 the nine bytes of the
        // marker are followed by one zero byte from the resize.
        out.write(marker.left(size));
        ASSERT_TRUE(out.resize(size));
    }

    static QByteArray contents(const QString &file)
    {
        QFile in(file);
        // A missing file reads as empty, so tests that care about the difference also check that
        // the file exists.
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    static QByteArray tail(const QString &file, qint64 length)
    {
        QFile in(file);
        // Starts near the end, so files of several megabytes are not read whole. The max keeps the
        // position from going negative when the file is shorter than the length asked for.
        if (!in.open(QIODevice::ReadOnly) || !in.seek(std::max<qint64>(0, in.size() - length)))
            return {};
        return in.readAll();
    }

    QStringList logFolderEntries() const
    {
        // Hidden entries are included, so a leftover file of any name would show up in the
        // comparison.
        return QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    static void writeLine(FileLoggerImplementation &writer, const QByteArray &text = line)
    {
        // Queues the line and then blocks until it is handled. A line the writer drops must count
        // as handled too, or the tests of dropped lines would hang here.
        writer.appendLine(QString::fromUtf8(text));
        writer.waitUntilWritten();
    }

    QTemporaryDir root_;
};

TEST_F(FileLoggerImplementationTest, FirstLineCreatesAnOwnerOnlyFolderAndTheLiveFile)
{
    FileLoggerImplementation writer(configuration());
    writeLine(writer);
    EXPECT_EQ(contents(liveFile()), line);
    // Only the group and other bits are looked at; none of them may be set.
    EXPECT_EQ(QFileInfo(folder()).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                                   | QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
    // Nothing but the live file remains, so a write without rotation leaves no lock behind.
    EXPECT_EQ(logFolderEntries(), QStringList{QStringLiteral("com.example.product.log")});
}

TEST_F(FileLoggerImplementationTest, WritesEachLineAsUtf8EndedByOneLineFeed)
{
    FileLoggerImplementation writer(configuration());
    writer.appendLine(QStringLiteral("plain"));
    writer.appendLine(QStringLiteral("ends with a line feed\n"));
    writer.appendLine(QStringLiteral("two\nlines"));
    // A null string is still a line: it gives the lone line feed between "lines" and the Chinese
    // text.
    writer.appendLine(QString());
    // The last character is a surrogate pair in the QString and must come out as one four-byte
    // UTF-8 sequence.
    writer.appendLine(QStringLiteral("日志 \U0001F600"));
    writer.waitUntilWritten();
    EXPECT_EQ(contents(liveFile()), "plain\nends with a line feed\ntwo\nlines\n\n\xE6\x97\xA5\xE5\xBF\x97 \xF0\x9F\x98\x80\n");
}

TEST_F(FileLoggerImplementationTest, WritesLinesInOrderFromManyThreadsWithoutMixingThem)
{
    FileLoggerImplementation writer(configuration());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value, because the loop variable changes while the
        // threads run.
        threads.emplace_back([&writer, t] {
            for (int i = 0; i < 500; ++i)
                writer.appendLine(QStringLiteral("%1 %2").arg(t).arg(i));
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    writer.waitUntilWritten();

    // For each thread, the number its next line must carry. Lines of different threads may
    // interleave freely, but those of one thread must appear in the order they were appended.
    int next[4] = {};
    for (const QByteArray &text : contents(liveFile()).split('\n')) {
        // The file ends in a line feed, so splitting gives one empty piece at the end.
        if (text.isEmpty())
            continue;
        const QList<QByteArray> parts = text.split(' ');
        // Two lines run together would give another number of parts.
        ASSERT_EQ(parts.size(), 2);
        const int thread = parts[0].toInt();
        EXPECT_EQ(parts[1].toInt(), next[thread]++);
    }
    // Each of the four counters must have reached 500, which shows that no line was lost.
    EXPECT_EQ(std::vector<int>(std::begin(next), std::end(next)), std::vector<int>(4, 500));
}

TEST_F(FileLoggerImplementationTest, DropsEveryLineWhenTheFolderCannotBeCreated)
{
    ASSERT_TRUE(QDir().mkpath(root_.filePath(QStringLiteral("Library"))));
    QFile inTheWay(root_.filePath(QStringLiteral("Library/Logs"))); // a file where a folder must be
    ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
    inTheWay.close();
    FileLoggerImplementation writer(configuration());
    writeLine(writer);
    // The second line shows that the writer still accepts lines, and that waiting for them still
    // ends, after the folder could not be made.
    writeLine(writer);
    EXPECT_FALSE(QFileInfo::exists(folder()));
}

// The arrangements of folder and live file that prepare() builds; only OwnerOnlyFolder is expected
// to be written to.
enum class LogPlace { OwnerOnlyFolder, LinkedFile, LinkedOwnerOnlyFolder, LinkedOpenFolder, OpenFolder, GroupFolder };

struct LogPlaceCase
{
    LogPlace place;
    const char *name;
    const char *refusal; // the end of the line on standard error; empty when the lines are written
};

using TestSupport::PrintTo;

class LogPlaces : public FileLoggerImplementationTest, public testing::WithParamInterface<LogPlaceCase>
{
protected:
    // A place under the same root but outside the log folder, so everyFile() also notices anything
    // written through a link.
    QString elsewhere(const QString &name) const { return root_.filePath(QStringLiteral("elsewhere/") + name); }

    void makeOtherFolder(const QString &path, QFile::Permissions permissions) const
    {
        ASSERT_TRUE(QDir().mkpath(path));
        ASSERT_TRUE(QFile::setPermissions(path, permissions));
    }

    // Builds the place for the current parameter. It has to run before the writer exists and
    // before the snapshot of files is taken.
    void prepare() const
    {
        const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        const QFile::Permissions open = ownerOnly | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        switch (GetParam().place) {
        case LogPlace::OwnerOnlyFolder:
            makeFolder();
            break;
        case LogPlace::LinkedFile:
            makeFolder();
            makeOtherFolder(elsewhere({}), ownerOnly);
            makeFile(elsewhere(QStringLiteral("target")), 7, "target\n");
            // The first argument is what the link points to, the second is the link itself, here
            // under the live file's name.
            ASSERT_TRUE(QFile::link(elsewhere(QStringLiteral("target")), liveFile()));
            break;
        case LogPlace::LinkedOwnerOnlyFolder:
        case LogPlace::LinkedOpenFolder:
            makeOtherFolder(elsewhere(QStringLiteral("logs")), GetParam().place == LogPlace::LinkedOpenFolder ? open : ownerOnly);
            // Only the parent is created, because the link itself has to take the log folder's
            // name.
            ASSERT_TRUE(QDir().mkpath(QFileInfo(folder()).absolutePath()));
            ASSERT_TRUE(QFile::link(elsewhere(QStringLiteral("logs")), folder()));
            break;
        case LogPlace::OpenFolder:
            makeOtherFolder(folder(), open);
            break;
        case LogPlace::GroupFolder:
            makeOtherFolder(folder(), ownerOnly | QFile::ReadGroup | QFile::ExeGroup);
            break;
        }
    }

    // Every file below the test's root with its content, links as links.
    QMap<QString, QByteArray> everyFile() const
    {
        QMap<QString, QByteArray> files;
        QDirIterator found(root_.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                           QDirIterator::Subdirectories);
        while (found.hasNext()) {
            const QFileInfo entry(found.next());
            // A link is recorded by its target and not by the content behind it. A line written
            // through a link still shows, in the entry of the target file.
            files.insert(entry.filePath(), entry.isSymLink() ? "-> " + QFile::encodeName(entry.symLinkTarget())
                                                             : (entry.isFile() ? contents(entry.filePath()) : "folder"));
        }
        return files;
    }
};

// Another user can neither redirect the lines through a link nor read them from an open folder:
// the writer refuses such a place, says so once, and writes nothing anywhere.
TEST_P(LogPlaces, AreUsedOnlyWhenNoLinkIsInTheWayAndOnlyTheOwnerCanEnter)
{
    prepare();
    const QMap<QString, QByteArray> before = everyFile();
    // Capturing starts before the writer is made and ends after the inner scope has destroyed it,
    // so whatever the writer prints during its life is included.
    testing::internal::CaptureStderr();
    {
        FileLoggerImplementation writer(configuration());
        // Three lines against one expected refusal show that the message is not repeated for later
        // lines.
        for (int i = 0; i < 3; ++i)
            writeLine(writer);
    }
    const QString printed = QString::fromStdString(testing::internal::GetCapturedStderr());

    // Other output on standard error is left out of the count.
    const QStringList refusals = printed.split(u'\n').filter(QStringLiteral("log file not written"));
    if (QByteArray(GetParam().refusal).isEmpty()) {
        EXPECT_TRUE(refusals.isEmpty()) << printed.toStdString();
        EXPECT_EQ(contents(liveFile()), line + line + line);
        return;
    }
    ASSERT_EQ(refusals.size(), 1) << printed.toStdString();
    EXPECT_TRUE(refusals.first().endsWith(QString::fromUtf8(GetParam().refusal))) << refusals.first().toStdString();
    // Names, link targets and contents are all as before, so the lines went nowhere, not even to
    // the link's target.
    EXPECT_EQ(everyFile(), before);
}

// A link is refused even when it leads to an owner-only folder, and read access for the group
// alone is enough to refuse a folder. The tests are named by number because the descriptive names
// contain spaces, which GoogleTest does not accept in test names.
INSTANTIATE_TEST_SUITE_P(
    Folders, LogPlaces,
    testing::Values(LogPlaceCase{LogPlace::OwnerOnlyFolder, "owner-only folder", ""},
                    LogPlaceCase{LogPlace::LinkedFile, "live file is a link", "com.example.product.log is a symbolic link"},
                    LogPlaceCase{LogPlace::LinkedOwnerOnlyFolder, "folder is a link to an owner-only folder",
                                 "Library/Logs/OrvantaNavello is a symbolic link"},
                    LogPlaceCase{LogPlace::LinkedOpenFolder, "folder is a link to an open folder",
                                 "Library/Logs/OrvantaNavello is a symbolic link"},
                    LogPlaceCase{LogPlace::OpenFolder, "folder open to everyone",
                                 "Library/Logs/OrvantaNavello is open to others than its owner"},
                    LogPlaceCase{LogPlace::GroupFolder, "folder open to the group",
                                 "Library/Logs/OrvantaNavello is open to others than its owner"}),
    [](const testing::TestParamInfo<LogPlaceCase> &info) { return std::to_string(int(info.param.place)); });

// A size of the live file before the line arrives, and whether that size makes the writer move it
// aside.
struct BoundaryCase
{
    qint64 size;
    bool rotates;
};

// Without this GoogleTest would print the raw bytes of the struct when a case fails.
void PrintTo(const BoundaryCase &value, std::ostream *out)
{
    *out << value.size << " bytes";
}


class RotationBoundary : public FileLoggerImplementationTest, public testing::WithParamInterface<BoundaryCase>
{
};

// With the product's limits: the file is moved aside only once it is larger than 5000000 bytes.
TEST_P(RotationBoundary, MovesTheLiveFileAsideOnlyAboveTheLimit)
{
    makeFile(liveFile(), GetParam().size);
    FileLoggerImplementation writer(configuration());
    writeLine(writer);

    if (GetParam().rotates) {
        // The moved file keeps its old size, so the move happens before the new line is written,
        // and the line starts the new live file.
        EXPECT_EQ(QFileInfo(rotatedFile()).size(), GetParam().size);
        EXPECT_TRUE(contents(rotatedFile()).startsWith("existing\n"));
        EXPECT_EQ(contents(liveFile()), line);
    } else {
        EXPECT_FALSE(QFileInfo::exists(rotatedFile()));
        EXPECT_EQ(QFileInfo(liveFile()).size(), GetParam().size + line.size());
        EXPECT_EQ(tail(liveFile(), line.size()), line);
    }
    // The lock is gone in both cases, whether it was never needed or was released after the move.
    EXPECT_FALSE(QFileInfo::exists(lockFile()));
}

// The size is judged before the line is added: at 5,000,000 bytes the file stays and grows to
// 5,000,071, and one byte more at the start moves it aside.
INSTANTIATE_TEST_SUITE_P(ProductLimit, RotationBoundary,
                         testing::Values(BoundaryCase{4'999'999, false}, BoundaryCase{5'000'000, false},
                                         BoundaryCase{5'000'001, true}, BoundaryCase{9'000'000, true}));

// A size of the live file while the lock is held, and whether a new line is still written to it.
struct FreshLockCase
{
    qint64 size;
    bool written;
};

void PrintTo(const FreshLockCase &value, std::ostream *out)
{
    *out << value.size << " bytes";
}


class FreshLock : public FileLoggerImplementationTest, public testing::WithParamInterface<FreshLockCase>
{
};

// Another process holds the lock: lines go on into the big live file up to 10000000 bytes.
TEST_P(FreshLock, KeepsLinesUpToTheOverflowLimitAndDropsThemAbove)
{
    makeFile(liveFile(), GetParam().size);
    // Stands for the other process's lock; it has just been created, so it is not old enough to be
    // taken as stale.
    makeFile(lockFile(), 0);
    FileLoggerImplementation::Configuration settings = configuration();
    // The lock's age comes from comparing the clock with a file made just now, so the fixture's
    // fixed time would not give a fresh lock.
    settings.clock = &QDateTime::currentDateTime;
    FileLoggerImplementation writer(std::move(settings));
    writeLine(writer);

    EXPECT_EQ(QFileInfo(liveFile()).size(), GetParam().size + (GetParam().written ? line.size() : 0));
    // The lock belongs to someone else and must survive this writer.
    EXPECT_TRUE(QFileInfo::exists(lockFile()));
    EXPECT_EQ(logFolderEntries().size(), 2); // nothing moved aside
}

// The limit is again judged before writing: 10,000,000 bytes still accept the line and end at
// 10,000,071, while 10,000,001 do not.
INSTANTIATE_TEST_SUITE_P(ProductLimit, FreshLock,
                         testing::Values(FreshLockCase{5'000'001, true}, FreshLockCase{10'000'000, true},
                                         FreshLockCase{10'000'001, false}));

TEST_F(FileLoggerImplementationTest, FreshLockThatStaysDropsEveryLineAboveTheOverflowLimit)
{
    // Ten bytes below the limit. The first line of 16 bytes fits by that rule and brings the file
    // to 10,000,006, so the second line is dropped.
    makeFile(liveFile(), 9'999'990);
    makeFile(lockFile(), 0);
    FileLoggerImplementation::Configuration settings = configuration();
    settings.clock = &QDateTime::currentDateTime;
    FileLoggerImplementation writer(std::move(settings));
    writeLine(writer, "first line fits\n");
    writeLine(writer, "second line is dropped\n");
    EXPECT_EQ(tail(liveFile(), 16), "first line fits\n");
    EXPECT_EQ(QFileInfo(liveFile()).size(), 9'999'990 + 16);
}

// How old the lock seems to the writer, and whether that age lets the writer remove it.
struct StaleCase
{
    std::chrono::milliseconds age;
    bool removed;
};

void PrintTo(const StaleCase &value, std::ostream *out)
{
    *out << value.age.count() << " ms old";
}


class StaleLock : public FileLoggerImplementationTest, public testing::WithParamInterface<StaleCase>
{
};

// The clock is moved on instead of the lock file being made old.
TEST_P(StaleLock, IsRemovedOnceOlderThanAnHourAndTheNextLineRotates)
{
    makeFile(liveFile(), 5'000'001);
    makeFile(lockFile(), 0);
    const QFileInfo lock(lockFile());
    // Not every file system records a creation time; the time of last modification serves for
    // those, as the file has just been made.
    const QDateTime created = lock.birthTime().isValid() ? lock.birthTime() : lock.lastModified();
    const QDateTime now = created.addMSecs(GetParam().age.count());
    FileLoggerImplementation::Configuration settings = configuration();
    // The time stands still at exactly the wanted age, so the cases on either side of the hour do
    // not depend on how fast the test runs.
    settings.clock = [now] { return now; };
    FileLoggerImplementation writer(std::move(settings));

    writeLine(writer, "first\n");
    EXPECT_EQ(QFileInfo::exists(lockFile()), !GetParam().removed);
    // The line that found the stale lock is not rotated: it goes to the big file.
    EXPECT_EQ(tail(liveFile(), 6), "first\n");

    // A second line is needed because removing a stale lock and moving the file happen on
    // different lines.
    writeLine(writer, "second\n");
    const QString rotated = path(QStringLiteral("com.example.product-%1.log").arg(now.toString(QStringLiteral("yyyyMMddHHmmss"))));
    if (GetParam().removed) {
        // The big file took the first line before it was moved: 5,000,001 + 6 = 5,000,007 bytes.
        EXPECT_EQ(QFileInfo(rotated).size(), 5'000'001 + 6);
        EXPECT_EQ(contents(liveFile()), "second\n");
        EXPECT_FALSE(QFileInfo::exists(lockFile()));
    } else {
        EXPECT_FALSE(QFileInfo::exists(rotated));
        // With the lock still in place both lines, 6 and 7 bytes long, end up in the big file.
        EXPECT_EQ(tail(liveFile(), 13), "first\nsecond\n");
    }
}

// Exactly 3,600,000 ms still counts as fresh; one millisecond more makes the lock stale.
INSTANTIATE_TEST_SUITE_P(ProductLimit, StaleLock,
                         testing::Values(StaleCase{1s, false}, StaleCase{3600s, false}, StaleCase{3600s + 1ms, true},
                                         StaleCase{24h, true}));

namespace {

// An entry that resembles a moved log file but must not be deleted; folder makes it a directory
// instead of a file.
struct LookAlikeRow
{
    const char *name;
    QString entry;
    bool folder = false;
};

using TestSupport::PrintTo;

class LookAlikeInTheLogFolder : public FileLoggerImplementationTest, public testing::WithParamInterface<LookAlikeRow>
{
};

} // namespace

// Pruning removes only files it moved aside itself, by their name's form: the entry stays, and
// so do exactly the ten newest rotated logs.
TEST_P(LookAlikeInTheLogFolder, StaysAndTheTenNewestRotatedLogsAreKept)
{
    // Ten moved logs, as many as are kept, so the move made by this test puts the count one over.
    // The first two differ only in their last second.
    const QStringList rotated = {QStringLiteral("com.example.product-20240101000000.log"),
                                 QStringLiteral("com.example.product-20240101000001.log"),
                                 QStringLiteral("com.example.product-20240102000000.log"),
                                 QStringLiteral("com.example.product-20240103000000.log"),
                                 QStringLiteral("com.example.product-20240104000000.log"),
                                 QStringLiteral("com.example.product-20240105000000.log"),
                                 QStringLiteral("com.example.product-20240106000000.log"),
                                 QStringLiteral("com.example.product-20240107000000.log"),
                                 QStringLiteral("com.example.product-20240108000000.log"),
                                 QStringLiteral("com.example.product-20240109000000.log")};
    for (const QString &name : rotated)
        makeFile(path(name), 10);
    if (GetParam().folder)
        ASSERT_TRUE(QDir().mkpath(path(GetParam().entry)));
    else
        makeFile(path(GetParam().entry), 10);
    // One byte over the limit, so the single line below causes a move, and with it the pruning.
    makeFile(liveFile(), 5'000'001);

    FileLoggerImplementation writer(configuration());
    writeLine(writer);

    // Eleven rotated logs after the move: the oldest goes.
    QStringList expected = rotated.mid(1);
    // The nine remaining old logs and the new one make the ten that are kept; the look-alike and
    // the live file come on top and do not count towards them.
    expected << GetParam().entry << QStringLiteral("com.example.product-20310506070809.log") << QStringLiteral("com.example.product.log");
    expected.sort();
    EXPECT_EQ(logFolderEntries(), expected);
    EXPECT_EQ(contents(liveFile()), line);
}

// Most rows differ from the real form in one respect, such as 13 or 15 digits instead of 14, or
// digits of another script. The last row has the right form and the earliest time of all, yet
// stays because it is a folder.
INSTANTIATE_TEST_SUITE_P(
    Entries, LookAlikeInTheLogFolder,
    testing::Values(LookAlikeRow{"BugReport", QStringLiteral("bug-report.log")},
                    LookAlikeRow{"DatedCrashLog", QStringLiteral("2026-12-01-crash.log")},
                    LookAlikeRow{"NameAfterTheRotatedLogs", QStringLiteral("zz-keep.log")},
                    LookAlikeRow{"OtherBase", QStringLiteral("com.example.other-20240101000000.log")},
                    LookAlikeRow{"BaseWithoutDash", QStringLiteral("com.example.product20240101000000.log")},
                    LookAlikeRow{"ThirteenDigits", QStringLiteral("com.example.product-2024010100000.log")},
                    LookAlikeRow{"FifteenDigits", QStringLiteral("com.example.product-202401010000000.log")},
                    LookAlikeRow{"LetterAmongTheDigits", QStringLiteral("com.example.product-2024010100000a.log")},
                    LookAlikeRow{"OtherScriptsDigits", QStringLiteral("com.example.product-\u0662\u0660\u0662\u0664\u0660\u0661\u0660\u0661\u0660\u0660\u0660\u0660\u0660\u0660.log")},
                    LookAlikeRow{"HiddenRotatedName", QStringLiteral(".com.example.product-20240101000000.log")},
                    LookAlikeRow{"UpperCaseExtension", QStringLiteral("com.example.product-20240101000000.LOG")},
                    LookAlikeRow{"FurtherExtension", QStringLiteral("com.example.product-20240101000000.log.gz")},
                    LookAlikeRow{"WithoutExtension", QStringLiteral("com.example.product-20240101000000")},
                    LookAlikeRow{"TextFile", QStringLiteral("notes.txt")},
                    LookAlikeRow{"FolderOfTheRotatedForm", QStringLiteral("com.example.product-20000101000000.log"), true}),
    TestSupport::RowName());

TEST_F(FileLoggerImplementationTest, SecondRotationInTheSameSecondKeepsTheFirstRotatedFile)
{
    makeFile(liveFile(), 5'000'001, "first generation\n");
    FileLoggerImplementation writer(configuration());
    // Moves the first file aside under the name made from the fixed time. The clock does not
    // advance, so the next move would need the same name.
    writeLine(writer, "after the first rotation\n");
    ASSERT_TRUE(contents(rotatedFile()).startsWith("first generation\n"));

    // The live file is over the limit again within the same (fake) second.
    ASSERT_TRUE(QFile::resize(liveFile(), 5'000'001));
    // The name is taken, so the live file stays where it is and the line is appended to it despite
    // its size. Replacing the moved file would lose the first generation.
    writeLine(writer, "no second rotation\n");

    EXPECT_TRUE(contents(rotatedFile()).startsWith("first generation\n"));
    EXPECT_EQ(QFileInfo(rotatedFile()).size(), 5'000'001);
    EXPECT_TRUE(contents(liveFile()).startsWith("after the first rotation\n"));
    EXPECT_EQ(tail(liveFile(), 19), "no second rotation\n");
    // The lock must be released even when the move does not take place.
    EXPECT_FALSE(QFileInfo::exists(lockFile()));
}

TEST_F(FileLoggerImplementationTest, AfterAnotherProcessRotatedMovesNothingAndFollowsTheNewFile)
{
    FileLoggerImplementation writer(configuration());
    // Makes the writer open the live file, so that it holds the old file when the rename happens.
    writeLine(writer, "before\n");

    // Another process moves the big file aside and starts a new live file; this writer's open
    // file is now the moved one.
    const QString movedAside = path(QStringLiteral("com.example.product-20300101000000.log"));
    ASSERT_TRUE(QFile::resize(liveFile(), 5'000'001));
    // An open file follows its renaming, so a writer that went on without checking the path would
    // append to the moved file.
    ASSERT_TRUE(QFile::rename(liveFile(), movedAside));
    makeFile(liveFile(), 0);
    const QByteArray fromOther = "line of the other process\n";
    {
        // Closed at the end of this scope, so the other process's line is on disk before the
        // writer's next one.
        QFile live(liveFile());
        ASSERT_TRUE(live.open(QIODevice::Append));
        live.write(fromOther);
    }

    writeLine(writer, "after\n");
    EXPECT_EQ(contents(liveFile()), fromOther + "after\n");
    // Unchanged in size, so the line did not go to the file that had been open.
    EXPECT_EQ(QFileInfo(movedAside).size(), 5'000'001);
    // The file that was open is over the limit, but the one now at the live path is small, so
    // there is nothing to move.
    EXPECT_FALSE(QFileInfo::exists(rotatedFile()));
    EXPECT_FALSE(QFileInfo::exists(lockFile()));
}

TEST_F(FileLoggerImplementationTest, LockFileIsCreatedExclusivelyWithReadWriteForAll)
{
    // The clock is read for the rotated file's name while the lock is held: the test looks at the
    // lock file then. With no file-creation mask the permissions are exactly those asked for.
    makeFile(liveFile(), 5'000'001);
    FileLoggerImplementation::Configuration settings = configuration();
    // Filled in by the clock callback and read after writeLine has waited for the write. Both
    // variables are declared before the writer and so outlive it.
    QFile::Permissions seen;
    bool existed = false;
    settings.clock = [this, &seen, &existed] {
        existed = QFileInfo::exists(lockFile());
        seen = QFileInfo(lockFile()).permissions();
        return rotationTime;
    };
    // The mask applies to the whole process, so it is put back as soon as the line, and with it
    // the lock file, has been dealt with.
    const mode_t previousMask = ::umask(0);
    FileLoggerImplementation writer(std::move(settings));
    writeLine(writer);
    ::umask(previousMask);

    EXPECT_TRUE(existed);
    // Qt reports the owner's permissions also as those of the current user, so both sets of flags
    // are expected for a file this process owns.
    const QFile::Permissions readWriteForAll = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser
        | QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    EXPECT_EQ(seen, readWriteForAll);
    EXPECT_FALSE(QFileInfo::exists(lockFile()));
}

TEST_F(FileLoggerImplementationTest, QueuedLinesAreWrittenBeforeTheWriterGoesAway)
{
    {
        FileLoggerImplementation writer(configuration());
        // No wait follows: leaving the scope destroys the writer, which must first write what is
        // still queued. The 1000 lines come to 71,000 bytes, far below the limit, so all of them
        // are in the live file.
        for (int i = 0; i < 1000; ++i)
            writer.appendLine(QString::fromUtf8(line));
    }
    EXPECT_EQ(QFileInfo(liveFile()).size(), 1000 * line.size());
}

} // namespace
