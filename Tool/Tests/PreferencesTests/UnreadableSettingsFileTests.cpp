/*
 * Puts one thing after another that cannot be read as settings at a suite's path, then opens the
 * suite, reads a key and writes one. Each table entry pairs a function that creates the obstacle
 * with one that inspects what was moved aside. The single test runs the same steps over all
 * entries, inside the temporary settings folder its fixture provides.
 */
#include "SettingsTestSupport.h"

#include <Platform/PropertyList.h>
#include <Support/CapturingLogSink.h>
#include <Support/HandWrittenBinaryList.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

namespace {

using UnreadableSettingsFile = SettingsFolderTest;

// A file that cannot be opened also gives empty bytes. The callers expect non-empty content, so a
// missing file still fails their comparison.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A short write counts as failure too. The parent folder must exist already, since opening does
// not create it.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// What stands at the suite's path instead of a settings file. make() puts it there (with anything
// it points to in `elsewhere`); checkKept() looks at what was kept beside the new file.
struct Unreadable
{
    const char *name;
    std::function<void(const QString &path, const QString &elsewhere)> make;
    std::function<void(const QString &kept, const QString &elsewhere)> checkKept;
};

// Holds the key the test asks for after opening the suite, so following the link to this content
// would show up as a value.
const QByteArray otherSettings = *Platform::PropertyList::toXml(QVariantMap{{"Other", true}});

// A short binary list that would expand to 4^levels values (TestSupport::referenceChain).
Unreadable referenceChain(const char *name, int levels)
{
    // Both functions capture the bytes by value because they run long after this call has
    // returned. With 20 levels the list stands for 4^20 = 2^40 values, about 1.1 trillion, and
    // with 41 for 2^82, more than a 64-bit count can hold, so reading must give up without
    // expanding it.
    const QByteArray chain = TestSupport::referenceChain(levels);
    return {name, [chain](const QString &path, const QString &) { EXPECT_TRUE(writeFile(path, chain)); },
            [chain](const QString &kept, const QString &) { EXPECT_EQ(contentOf(kept), chain); }};
}

const Unreadable unreadableFiles[] = {
    {"text that is no property list", [](const QString &path, const QString &) { EXPECT_TRUE(writeFile(path, "not a property list")); },
     [](const QString &kept, const QString &) { EXPECT_EQ(contentOf(kept), "not a property list"); }},
    {"a property list that is no dictionary",
     [](const QString &path, const QString &) { EXPECT_TRUE(writeFile(path, *Platform::PropertyList::toXml(QVariantList{1}))); },
     [](const QString &kept, const QString &) { EXPECT_EQ(contentOf(kept), *Platform::PropertyList::toXml(QVariantList{1})); }},
    {"a link to another settings file",
     [](const QString &path, const QString &elsewhere) {
         EXPECT_TRUE(writeFile(elsewhere + QStringLiteral("/target.plist"), otherSettings));
         // Deliberately differs from the 0600 expected of the suite's own file, so a permission
         // change that went through the link would be visible.
         EXPECT_EQ(::chmod(QFile::encodeName(elsewhere + QStringLiteral("/target.plist")).constData(), 0644), 0);
         EXPECT_TRUE(QFile::link(elsewhere + QStringLiteral("/target.plist"), path));
     },
     [](const QString &kept, const QString &elsewhere) {
         const QString target = elsewhere + QStringLiteral("/target.plist");
         // The link itself must have been moved, not a copy of what it points to.
         EXPECT_EQ(QFileInfo(kept).symLinkTarget(), target);
         EXPECT_EQ(contentOf(target), otherSettings);
         EXPECT_EQ(posixMode(target), 0644);
     }},
    {"a link to nothing", [](const QString &path, const QString &elsewhere) { EXPECT_TRUE(QFile::link(elsewhere + QStringLiteral("/missing.plist"), path)); },
     [](const QString &kept, const QString &elsewhere) {
         EXPECT_EQ(QFileInfo(kept).symLinkTarget(), elsewhere + QStringLiteral("/missing.plist"));
         // Writing through the dangling link would have created this file.
         EXPECT_FALSE(QFileInfo::exists(elsewhere + QStringLiteral("/missing.plist")));
     }},
    {"a folder", [](const QString &path, const QString &) { EXPECT_TRUE(QDir().mkdir(path)); },
     [](const QString &kept, const QString &) { EXPECT_TRUE(QFileInfo(kept).isDir()); }},
    referenceChain("a binary list of 169 bytes expanding to 4^20 values", 20),
    referenceChain("a binary list of 295 bytes expanding to 4^41 values", 41),
};

} // namespace

// Whatever stands at the suite's path and is no settings file is read as no settings, written
// through by nothing, and kept beside as <suite>.plist.unreadable-<time> before the first write
// replaces it, which the error line says.
TEST_F(UnreadableSettingsFile, IsKeptBesideAndReplacedByTheFirstWrite)
{
    // All entries share one settings folder, so each gets its own suite name and the files kept by
    // earlier ones do not match its pattern.
    int suiteNumber = 0;
    for (const Unreadable &unreadable : unreadableFiles) {
        SCOPED_TRACE(unreadable.name);
        const QString name = QStringLiteral("com.example.unreadable%1").arg(++suiteNumber);
        const QString path = suitePath(name);
        QTemporaryDir elsewhere;
        // No suite has been opened yet to create the folder, and make() needs it.
        QDir().mkpath(configHome());
        unreadable.make(path, elsewhere.path());

        // Capturing begins before the suite is opened, so a report made on opening counts as well
        // as one made on writing.
        TestSupport::ScopedLogCapture log;
        const auto suite = UserDefaults::suiteNamed(name);
        EXPECT_EQ(suite->valueForKey(QStringLiteral("Other")), std::nullopt);
        suite->setValueForKey(QVariant(true), QStringLiteral("Written"));

        const QFileInfo file(path);
        // isFile() follows links, so a link to a regular file would pass without the second check.
        EXPECT_TRUE(file.isFile() && !file.isSymLink());
        EXPECT_EQ(storedInFile(path), (QVariantMap{{"Written", true}}));
        EXPECT_EQ(posixMode(path), 0600);
        // QDir::System is needed for the link to nothing, because Qt leaves broken links out of a
        // listing without it.
        const QStringList kept = QDir(configHome()).entryList({name + QStringLiteral(".plist.unreadable-*")}, QDir::AllEntries | QDir::System);
        // Must stop the test on a mismatch, since kept[0] is used next.
        ASSERT_EQ(kept.size(), 1);
        unreadable.checkKept(QDir(configHome()).filePath(kept[0]), elsewhere.path());
        EXPECT_EQ(log->messagesContaining(kept[0]).size(), 1);
    }
}
