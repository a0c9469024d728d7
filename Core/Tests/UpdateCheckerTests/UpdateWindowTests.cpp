#include <UpdateChecker/UpdateWindowController.h>

#include <Support/AwaitHelpers.h>
#include <Support/HttpSupport/LoopbackHttpServer.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using TestSupport::CannedReply;
using TestSupport::waitUntil;
using UpdateChecker::InstallStatus;

namespace {

struct Report
{
    bool success = false;
    QString message;
};

} // namespace

// A server that sends half the archive and then nothing fails the download once the bound has
// passed, and the window lets the user close it.
TEST(UpdateWindowController, aDownloadWhoseServerStopsSendingFailsAndTheWindowCloses)
{
    TestSupport::LoopbackHttpServer server;
    server.on("GET", QStringLiteral("/update.tar.gz"), CannedReply::stalledMidBody(QByteArray(32 * 1024, 'a'), 64 * 1024));
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("navello-temp.tar.gz"));
    std::vector<Report> reports;
    UpdateWindowController controller(std::chrono::milliseconds(300));
    UpdateChecker::UpdateWindowState &state = controller.windowState();

    controller.showNewVersion(QStringLiteral("2.0.0"), server.url(QStringLiteral("/update.tar.gz")), target,
                              [&](bool success, const QString &message) { reports.push_back({success, message}); });
    state.pressOk();
    ASSERT_TRUE(waitUntil([&] { return state.status() == InstallStatus::downloading && server.stalledCount() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return state.status() != InstallStatus::downloading; }));

    EXPECT_EQ(state.status(), InstallStatus::downloadFailed);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FALSE(reports[0].success);
    EXPECT_EQ(reports[0].message, QStringLiteral("下载失败：the transfer stalled: nothing arrived for 0.3 s"));
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_EQ(state.secondButtonText(), QStringLiteral("关闭"));

    state.pressCancel();
    EXPECT_FALSE(controller.isShown());
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].message, QStringLiteral("user cancel update"));
}
