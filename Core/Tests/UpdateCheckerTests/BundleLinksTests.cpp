#include <UpdateChecker/BundleLinks.h>

#include <Support/NamedRow.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The folder a/b/c with links that lead up one level (a/b/up), back to the folder (a/b/c/top) and
// out of it (a/out).
class BundleLinksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(work.isValid());
        ASSERT_TRUE(QDir(work.path()).mkpath(QStringLiteral("a/b/c")));
        link("..", "a/b/up");
        link("../../..", "a/b/c/top");
        link("../..", "a/out");
    }

    void link(const char *target, const char *name) const
    {
        ASSERT_TRUE(QFile::link(QString::fromUtf8(target), work.filePath(QString::fromUtf8(name))));
    }

    QTemporaryDir work;
};

struct LinkPathCase
{
    const char *name;
    QString path;
    bool inside;
};

using TestSupport::PrintTo;

class LinkPath : public BundleLinksTest, public ::testing::WithParamInterface<LinkPathCase>
{
};

} // namespace

// Going back up with ".." at any depth leaves the place as it was before going down, so the links
// met after it are the ones there.
TEST_P(LinkPath, leadsInsideOnlyWhereItReallyGoes)
{
    EXPECT_EQ(BundleLinks::leadsInside(work.path(), GetParam().path), GetParam().inside);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkPath,
    ::testing::Values(
        LinkPathCase{"downAndUpToALinkUp", "a/b/c/../../b/up/..", true},
        LinkPathCase{"downAndUpToALinkUpAndOut", "a/b/c/../../b/up/../..", false},
        LinkPathCase{"downAndUpToALinkOut", "a/b/../b/c/../../out", false},
        LinkPathCase{"throughLinksBackToTheFolder", "a/b/c/top/a/b/c/top/a/out/..", false},
        LinkPathCase{"throughLinksBackToTheFolderAndDown", "a/b/c/top/a/b/c/top/a/b", true},
        LinkPathCase{"linksUpAtEveryStep", "a/" + QStringLiteral("b/up/").repeated(30) + "..", true},
        LinkPathCase{"linksUpAtEveryStepAndOut", "a/" + QStringLiteral("b/up/").repeated(30) + "../..", false},
        LinkPathCase{"deepIntoNothingAndBackToALink", QStringLiteral("x/").repeated(3000) + QStringLiteral("../").repeated(3000) + "a/out", false},
        LinkPathCase{"deepIntoNothingAndBack", QStringLiteral("x/").repeated(3000) + QStringLiteral("../").repeated(3000) + "a/b/c/top/a", true},
        LinkPathCase{"deepIntoNothingAndOneTooFar", QStringLiteral("x/").repeated(3000) + QStringLiteral("../").repeated(3001) + "a", false}),
    TestSupport::RowName());
