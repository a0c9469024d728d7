#include <UpdateChecker/FileTree.h>

#include <Support/FakeBackgroundServices/UnprivilegedRun.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Run as an ordinary user: the superuser may remove from any folder, whatever its mode.
class RemoveTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestSupport::runAsUnprivilegedUser(ranElsewhere);
        if (!ranElsewhere) {
            ASSERT_TRUE(work.isValid());
        }
    }

    QString path(const char *name) const { return work.filePath(QString::fromUtf8(name)); }

    static void writeFile(const QString &path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("content");
    }

    static void setMode(const QString &path, mode_t mode) { ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0); }

    static QByteArray modeOf(const QString &path)
    {
        struct stat status{};
        ::lstat(QFile::encodeName(path).constData(), &status);
        return QByteArray::number(status.st_mode & 07777, 8);
    }

    bool ranElsewhere = false;
    QTemporaryDir work;
};

} // namespace

// What an older version left: folders without write or any access for their owner, and a link
// to a folder outside, which keeps its content and its mode.
TEST_F(RemoveTree, removesFoldersItsOwnerMayNotWriteAndNothingALinkLeadsTo)
{
    if (ranElsewhere)
        return;
    for (const char *folder : {"tree/readOnly/inner", "tree/closed", "outside"})
        ASSERT_TRUE(QDir().mkpath(path(folder)));
    for (const char *file : {"tree/readOnly/file", "tree/readOnly/inner/file", "tree/closed/file", "outside/file"})
        writeFile(path(file));
    ASSERT_TRUE(QFile::link(QStringLiteral("../outside"), path("tree/outside")));
    for (const char *folder : {"tree/readOnly/inner", "tree/readOnly", "outside"})
        setMode(path(folder), 0555);
    setMode(path("tree/closed"), 0);

    EXPECT_TRUE(removeTree(path("tree")));

    EXPECT_FALSE(QFileInfo::exists(path("tree")));
    EXPECT_TRUE(QFile::exists(path("outside/file")));
    EXPECT_EQ(modeOf(path("outside")), QByteArray("555"));
    setMode(path("outside"), 0755);
    // Nothing at the path is nothing left to remove.
    EXPECT_TRUE(removeTree(path("tree")));
}

TEST_F(RemoveTree, saysWhenTheTreeCannotBeRemoved)
{
    if (ranElsewhere)
        return;
    ASSERT_TRUE(QDir().mkpath(path("parent/tree")));
    writeFile(path("parent/tree/file"));
    setMode(path("parent"), 0555);

    EXPECT_FALSE(removeTree(path("parent/tree")));

    EXPECT_TRUE(QFileInfo(path("parent/tree")).isDir());
    setMode(path("parent"), 0755);
}
