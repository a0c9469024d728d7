/*
 * Runs the update window's view and controller with real surroundings: QML loaded in a harness, a
 * logo file in a temporary bundle and a loopback HTTP server. The view tests prepare an
 * UpdateWindowState, hand it to ContentView as windowState and inspect items found by name. The
 * controller test presses the buttons through the controller's own state and gathers what the
 * callback reports.
 */
#include <UpdateChecker/UpdateWindowController.h>

#include <Support/AwaitHelpers.h>
#include <Support/HttpSupport/LoopbackHttpServer.h>
#include <Support/TemporaryMainBundle.h>
#include <Support/ViewHarness.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using TestSupport::CannedReply;
using TestSupport::waitUntil;
using UpdateChecker::InstallStatus;
using UpdateChecker::UpdateWindowState;

namespace {

// Markup that a rich-text view would turn into a bold letter and a link.
const QString markup = QStringLiteral("<b>x</b><a href=\"https://evil.example.test/\">click</a>");

// One call of the controller's callback, kept so that the test can check the number and order of
// calls.
struct Report
{
    bool success = false;
    QString message;
};

} // namespace

// The version comes from the agent: markup in it reads as its characters.
TEST(UpdateWindowView, drawsTheAnnouncedVersionAsItsCharacters)
{
    UpdateWindowState state;
    ViewHarness harness;
    state.offer(markup);
    // The view gets a pointer to state, which is declared before the harness and so outlives it.
    ASSERT_TRUE(harness.show("import Navello.UpdateChecker\nContentView {}", {{QStringLiteral("windowState"), QVariant::fromValue(&state)}},
                             {280, 260}));
    ViewHarness::expectDrawnAsCharacters(harness.item(QStringLiteral("headline")), QStringLiteral("检测到新版本：") + markup);

    // The loaded view is kept, so this also checks that it follows a later change of the state.
    state.showUpToDate(markup);
    ViewHarness::expectDrawnAsCharacters(harness.item(QStringLiteral("upToDateLine")), markup + QStringLiteral("已经是最新版本。"));
}

// The bundle's square logo is painted square, at its own size.
TEST(UpdateWindowView, paintsTheLogoAtItsSquareSize)
{
    TestSupport::TemporaryMainBundle bundle;
    // QImage::save creates no directories, so the resources folder has to exist first.
    ASSERT_TRUE(QDir().mkpath(bundle.bundle().resourcesPath()));
    QImage logo(128, 128, QImage::Format_RGB32);
    logo.fill(Qt::darkCyan);
    ASSERT_TRUE(logo.save(bundle.bundle().resourcesPath() + QStringLiteral("/Logo.png")));
    UpdateWindowState state;
    state.offer(QStringLiteral("2.0.0"));
    ViewHarness harness;
    ASSERT_TRUE(harness.show("import Navello.UpdateChecker\nContentView {}", {{QStringLiteral("windowState"), QVariant::fromValue(&state)}},
                             {280, 260}));
    QQuickItem *image = harness.item(QStringLiteral("logo"));
    ASSERT_NE(image, nullptr);
    // Compared with both sizes: the painted one shows that the picture is not scaled, the item's
    // that no room is left around it.
    const std::pair<qreal, qreal> square{128, 128};
    EXPECT_EQ(std::pair(image->property("paintedWidth").toReal(), image->property("paintedHeight").toReal()), square);
    EXPECT_EQ(std::pair(image->width(), image->height()), square);
}

// A server that sends half the archive and then nothing fails the download once the bound has
// passed, and the window lets the user close it.
TEST(UpdateWindowController, aDownloadWhoseServerStopsSendingFailsAndTheWindowCloses)
{
    TestSupport::LoopbackHttpServer server;
    server.on("GET", QStringLiteral("/update.tar.gz"), CannedReply::stalledMidBody(QByteArray(32 * 1024, 'a'), 64 * 1024));
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("navello-temp.tar.gz"));
    std::vector<Report> reports;
    // The bound on silence: 300 ms without data ends the transfer, which is the 0.3 s in the
    // message below.
    UpdateWindowController controller(std::chrono::milliseconds(300));
    UpdateWindowState &state = controller.windowState();

    controller.showNewVersion(QStringLiteral("2.0.0"), server.url(QStringLiteral("/update.tar.gz")), target,
                              [&](bool success, const QString &message) { reports.push_back({success, message}); });
    state.pressOk();
    // The status alone would not show that the request had reached the server and stalled there,
    // and the failure below could then have another cause.
    ASSERT_TRUE(waitUntil([&] { return state.status() == InstallStatus::downloading && server.stalledCount() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return state.status() != InstallStatus::downloading; }));

    EXPECT_EQ(state.status(), InstallStatus::downloadFailed);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FALSE(reports[0].success);
    EXPECT_EQ(reports[0].message, QStringLiteral("下载失败：the transfer stalled: nothing arrived for 0.3 s"));
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_EQ(state.secondButtonText(), QStringLiteral("关闭"));

    // The failed download has already reported once; closing the window adds a second report.
    state.pressCancel();
    EXPECT_FALSE(controller.isShown());
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].message, QStringLiteral("user cancel update"));
}
