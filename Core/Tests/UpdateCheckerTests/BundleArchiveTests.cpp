/*
 * Packs small tar.gz archives, unpacks them and compares what reaches the disk with what each test
 * allows. The fixtures share one temporary work folder: extract() writes the archive there and has
 * extractArchive read it into a staging folder beside it, and an empty problem text means success.
 * Three parameterised suites cover size limits, links and file modes. The last tests go through
 * UpdateArchive instead, where verify() has to succeed before extract() yields a folder, so their
 * fixture also signs the archive and redirects temporary files into the work folder.
 */
#include "UpdateFixtures.h"

#include <UpdateChecker/FileTree.h>
#include <UpdateChecker/UpdateArchive.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <Support/NamedRow.h>

#include <cstdio>

#include <sys/stat.h>

using namespace UpdateTests;
using Kind = ArchiveEntry::Kind;

namespace {

// An archive written for the test and the folder it is read into.
class BundleArchiveTest : public ::testing::Test
{
protected:
    // A fatal assertion here makes GoogleTest skip the test body, so no test runs without its
    // folders.
    void SetUp() override
    {
        ASSERT_TRUE(work.isValid());
        ASSERT_TRUE(QDir().mkpath(folder()));
    }

    QString archivePath() const { return work.filePath(QStringLiteral("update.tar.gz")); }
    // It lies beside the archive, not around it, so a walk or snapshot of this folder sees
    // extracted entries and never the archive itself.
    QString folder() const { return work.filePath(QStringLiteral("staging")); }

    // Writes the archive anew on each call, then returns the problem text of the extraction, empty
    // when it succeeded. Tests compare that text in full, so rewording a message in extractArchive
    // breaks them.
    QString extract(const QList<ArchiveEntry> &entries, const ExtractionLimits &limits = {}) const
    {
        writeArchive(archivePath(), entries);
        return extractArchive(archivePath(), folder(), limits);
    }

    // GoogleTest builds a new fixture for each test, so each one gets its own folder, which is
    // removed with its content when the fixture is destroyed.
    QTemporaryDir work;
};

// Files of zeros, which gzip shrinks to almost nothing.
QList<ArchiveEntry> zeroFiles(int count, qsizetype size)
{
    QList<ArchiveEntry> entries;
    // The numbered names keep the entries apart; with one shared name, later files would replace
    // earlier ones and the count on disk would say nothing about the limit.
    for (int i = 0; i < count; ++i)
        entries.append({QStringLiteral("file%1").arg(i), Kind::file, QByteArray(size, '\0'), {}, 0644});
    return entries;
}

struct LimitCase
{
    const char *name;
    QList<ArchiveEntry> entries;
    // In the rows' braces the order is total bytes, bytes per entry, number of entries.
    ExtractionLimits limits;
    QString problem;
};

using TestSupport::PrintTo;

class ExtractionLimit : public BundleArchiveTest, public ::testing::WithParamInterface<LimitCase>
{
};

} // namespace

// Nothing past a limit reaches the disk, whatever the archive's size.
TEST_P(ExtractionLimit, refusesTheArchiveBeforeItsContentPassesTheLimit)
{
    const ExtractionLimits &limits = GetParam().limits;

    EXPECT_EQ(extract(GetParam().entries, limits).toStdString(), GetParam().problem.toStdString());

    qint64 total = 0;
    qint64 entries = 0;
    // AllEntries leaves out hidden entries and broken links, so Hidden and System are added;
    // otherwise something written under a dot name would escape the sums below.
    QDirIterator written(folder(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (written.hasNext()) {
        const QFileInfo entry(written.next());
        EXPECT_LE(entry.size(), limits.entryBytes) << entry.fileName().toStdString();
        total += entry.size();
        ++entries;
    }
    // The bounds are inclusive. In the row atEveryLimit, four files of 250 bytes make exactly 1000
    // bytes in 4 entries and have to be accepted.
    EXPECT_LE(total, limits.totalBytes);
    EXPECT_LE(entries, limits.entries);
}

// Each refused row passes just one limit, so the message shows which check stopped it. Four files
// of 300 bytes make 1200, over a total of 1000, though each is within its own limit of 1000. The 4
// MiB entry stays under the 8 MiB total, so only the limit per entry can refuse it. Five files of
// one byte pass only the limit of 4 entries.
INSTANTIATE_TEST_SUITE_P(
    Archives, ExtractionLimit,
    ::testing::Values(LimitCase{"atEveryLimit", zeroFiles(4, 250), {1000, 250, 4}, {}},
                      LimitCase{"pastTheTotal", zeroFiles(4, 300), {1000, 1000, 100},
                                QStringLiteral("the archive unpacks to more than 1000 bytes")},
                      LimitCase{"anEntryPastItsLimit", zeroFiles(1, 4 * 1024 * 1024), {qint64(8) << 20, 1000, 100},
                                QStringLiteral("an entry larger than 1000 bytes: file0")},
                      LimitCase{"pastTheNumberOfEntries", zeroFiles(5, 1), {1000, 1000, 4}, QStringLiteral("more than 4 entries")}),
    TestSupport::RowName());

namespace {

// The extra entries come after the bundle's own and keep their given order, which the rows on
// earlier and later links depend on.
QList<ArchiveEntry> bundleWith(const QList<ArchiveEntry> &extra)
{
    return bundleEntries(QStringLiteral("App"), QStringLiteral("2.0.0")) + extra;
}

// The target is stored exactly as given, so a row can hold one that is relative, absolute or
// circular.
ArchiveEntry linkEntry(const char *path, const char *target)
{
    return {QString::fromUtf8(path), Kind::symlink, {}, QString::fromUtf8(target), 0777};
}

struct LinkCase
{
    const char *name;
    QList<ArchiveEntry> entries;
    // Why the archive is refused; empty when it is read whole.
    QString problem;
};

class LinkInArchive : public BundleArchiveTest, public ::testing::WithParamInterface<LinkCase>
{
};

} // namespace

// A link is judged by where it really leads, through the links beside it, whatever the order of
// the entries: inside the bundle it belongs to, not merely inside the folder the archive is read
// into. Links that stay inside are kept as links.
TEST_P(LinkInArchive, isKeptOnlyWhenItReallyLeadsInsideItsBundle)
{
    const QString problem = extract(GetParam().entries);

    EXPECT_EQ(problem.toStdString(), GetParam().problem.toStdString());
    if (!problem.isEmpty())
        return;
    // Each extracted path is mapped to a description of what is there. A path that is missing
    // gives an empty value, so a link that was dropped, or written as a plain file, fails both
    // checks below.
    const QMap<QString, QByteArray> extracted = snapshot(folder());
    for (const ArchiveEntry &entry : GetParam().entries) {
        if (entry.kind == Kind::symlink) {
            EXPECT_TRUE(extracted.value(entry.path).startsWith("link ")) << entry.path.toStdString();
            EXPECT_TRUE(extracted.value(entry.path).endsWith(' ' + entry.linkTarget.toUtf8())) << entry.path.toStdString();
        }
    }
}

// In outThroughAnEarlierLink, "Contents/up/../.." looks as if it ended at App.app when shortened
// as text. Followed for real, Contents/up is already App.app, so the two steps up end above the
// staging folder. In the hard link row, up leads to the staging folder and out to the work folder,
// where update.tar.gz is the archive itself. The expected message names the hard link although up
// and out leave the bundle too, so hard links have to be reported ahead of such links.
INSTANTIATE_TEST_SUITE_P(
    Archives, LinkInArchive,
    ::testing::Values(
        LinkCase{"besideAndAbove",
                 bundleWith({linkEntry("App.app/Contents/MacOS/lib.so", "lib.so.1"),
                             {QStringLiteral("App.app/Contents/MacOS/lib.so.1"), Kind::file, "library", {}, 0644}}),
                 {}},
        LinkCase{"throughAnotherLink",
                 bundleWith({linkEntry("App.app/Contents/Current", "MacOS"), linkEntry("App.app/Contents/Program", "Current/App")}), {}},
        LinkCase{"throughALinkWrittenLater",
                 bundleWith({linkEntry("App.app/Contents/Program", "Current/App"), linkEntry("App.app/Contents/Current", "MacOS")}), {}},
        LinkCase{"outThroughAnEarlierLink",
                 bundleWith({linkEntry("App.app/Contents/up", ".."), linkEntry("App.app/escape", "Contents/up/../..")}),
                 QStringLiteral("a link outside the bundle: App.app/escape")},
        LinkCase{"outThroughALaterLink",
                 bundleWith({linkEntry("App.app/escape", "Contents/up/../.."), linkEntry("App.app/Contents/up", "..")}),
                 QStringLiteral("a link outside the bundle: App.app/escape")},
        LinkCase{"outThroughAChainOfLinks",
                 bundleWith({linkEntry("App.app/a", "b/../.."), linkEntry("App.app/b", "Contents/c"), linkEntry("App.app/Contents/c", "..")}),
                 QStringLiteral("a link outside the bundle: App.app/a")},
        LinkCase{"intoAFolderBesideTheBundle",
                 bundleWith({{QStringLiteral("Other.app"), Kind::folder, {}, {}, 0755}, linkEntry("App.app/Contents/other", "../../Other.app")}),
                 QStringLiteral("a link outside the bundle: App.app/Contents/other")},
        LinkCase{"absolute", bundleWith({linkEntry("App.app/Contents/root", "/")}),
                 QStringLiteral("a link outside the bundle: App.app/Contents/root")},
        LinkCase{"toItself", bundleWith({linkEntry("App.app/loop", "loop")}), QStringLiteral("a link outside the bundle: App.app/loop")},
        LinkCase{"hardLinkThroughALinkLeadingOut",
                 bundleWith({linkEntry("App.app/up", ".."), linkEntry("App.app/out", "up/.."),
                             {QStringLiteral("App.app/stolen"), Kind::hardlink, {}, QStringLiteral("App.app/out/update.tar.gz"), 0644}}),
                 QStringLiteral("a hard link outside the bundle: App.app/stolen")}),
    TestSupport::RowName());

namespace {

struct ModeCase
{
    const char *name;
    Kind kind;
    // Both modes are written in octal: the one stored in the archive and the one expected on disk.
    int archived;
    int extracted;
};

class ModeInArchive : public BundleArchiveTest, public ::testing::WithParamInterface<ModeCase>
{
};

} // namespace

// No entry is written set-user-ID, set-group-ID, sticky or writable by others, and every folder
// stays open to its owner, who can then fill it, copy it and remove it.
TEST_P(ModeInArchive, isWrittenWithoutSpecialBitsOrOthersWrite)
{
    const ModeCase &mode = GetParam();
    QList<ArchiveEntry> entries{{QStringLiteral("entry"), mode.kind, "content", {}, mode.archived}};
    // The child follows its folder in the archive, so a folder archived as 0555 or 0 must still
    // let a file be created in it.
    if (mode.kind == Kind::folder)
        entries.append({QStringLiteral("entry/inside"), Kind::file, "inside", {}, 0644});

    ASSERT_EQ(extract(entries).toStdString(), "");

    struct stat status{};
    // lstat looks at the entry itself and would not follow a link put in its place.
    ASSERT_EQ(::lstat(QFile::encodeName(folder() + QStringLiteral("/entry")).constData(), &status), 0);
    // The mask drops the file type and keeps the permission, set-ID and sticky bits. Octal text
    // makes a failure readable as a mode.
    EXPECT_EQ(QByteArray::number(status.st_mode & 07777, 8), QByteArray::number(mode.extracted, 8));
    if (mode.kind == Kind::folder) {
        EXPECT_TRUE(QFile::exists(folder() + QStringLiteral("/entry/inside")));
    }
}

// The expected modes equal the archived ones masked with 0755, and folders also gain 0700. So 0666
// becomes 0644, 01777 becomes 0755, a folder of 0555 becomes 0755 and one of 0 becomes 0700, while
// a file of 0444 stays read-only. Writing by the group is removed as well: 0775 becomes 0755.
INSTANTIATE_TEST_SUITE_P(Archives, ModeInArchive,
                         ::testing::Values(ModeCase{"setUserIdFile", Kind::file, 04755, 0755},
                                           ModeCase{"setGroupIdFile", Kind::file, 02755, 0755},
                                           ModeCase{"worldWritableFile", Kind::file, 0666, 0644},
                                           ModeCase{"groupWritableProgram", Kind::file, 0775, 0755},
                                           ModeCase{"readOnlyFile", Kind::file, 0444, 0444},
                                           ModeCase{"stickyWorldWritableFolder", Kind::folder, 01777, 0755},
                                           ModeCase{"readOnlyFolder", Kind::folder, 0555, 0755},
                                           ModeCase{"closedFolder", Kind::folder, 0, 0700}),
                         TestSupport::RowName());

namespace {

// A signed update beside a temporary folder of the test's own, where staging folders are made.
class UpdateArchiveTest : public BundleArchiveTest
{
protected:
    void SetUp() override
    {
        // The base creates the work folder that the steps below write into. Signing comes last,
        // because the signature has to cover the finished archive.
        BundleArchiveTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(temporary()));
        qputenv("TMPDIR", QFile::encodeName(temporary()));
        writeArchive(archivePath(), bundleEntries(QStringLiteral("App"), QStringLiteral("2.0.0")));
        key.sign(archivePath());
    }

    // The variable belongs to the whole process; left set, it would point later tests at a folder
    // that is already removed.
    void TearDown() override { qunsetenv("TMPDIR"); }

    QString temporary() const { return work.filePath(QStringLiteral("tmp")); }
    QString signaturePath() const { return archivePath() + QStringLiteral(".minisig"); }
    // Lists whatever is in the temporary folder, hidden entries included, so a leftover under any
    // name is noticed.
    QStringList stagingFolders() const { return QDir(temporary()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }

    SigningKey key;
};

} // namespace

// The archive is read from the file its signature was checked on, not from whatever its path
// names by the time it is extracted.
TEST_F(UpdateArchiveTest, extractsTheFileItVerifiedEvenWhenAnotherTakesItsPath)
{
    // The reference is unpacked from a copy of the signed archive before the path is taken over,
    // so it shows the content that was verified.
    ASSERT_TRUE(QFile::copy(archivePath(), work.filePath(QStringLiteral("signed.tar.gz"))));
    ASSERT_EQ(extractArchive(work.filePath(QStringLiteral("signed.tar.gz")), folder()).toStdString(), "");
    UpdateArchive archive(archivePath());
    ASSERT_EQ(archive.verify(signaturePath(), key.publicKey()).toStdString(), "");

    const QString unsigned_ = work.filePath(QStringLiteral("unsigned.tar.gz"));
    writeArchive(unsigned_, bundleEntries(QStringLiteral("App"), QStringLiteral("6.6.6")));
    // std::rename replaces an existing file, which QFile::rename refuses to do. The path now names
    // version 6.6.6, while a file opened earlier still reads as 2.0.0.
    ASSERT_EQ(std::rename(QFile::encodeName(unsigned_).constData(), QFile::encodeName(archivePath()).constData()), 0);
    const UpdateArchive::Extraction extraction = archive.extract({});

    ASSERT_EQ(extraction.problem.toStdString(), "");
    EXPECT_EQ(snapshot(extraction.folder), snapshot(folder()));
    // The extracted folder is left to the caller, who removes it.
    EXPECT_TRUE(removeTree(extraction.folder));
}

TEST_F(UpdateArchiveTest, anArchiveNotVerifiedIsNotExtracted)
{
    UpdateArchive archive(archivePath());
    // The signature was made with the fixture's key, so the public key of a fresh pair cannot
    // match it. extract() is called regardless, to show that it refuses by itself and leaves no
    // staging folder behind.
    EXPECT_NE(archive.verify(signaturePath(), SigningKey().publicKey()), QString());

    const UpdateArchive::Extraction extraction = archive.extract({});

    EXPECT_TRUE(extraction.folder.isEmpty());
    EXPECT_FALSE(extraction.problem.isEmpty());
    EXPECT_TRUE(stagingFolders().isEmpty());
}
