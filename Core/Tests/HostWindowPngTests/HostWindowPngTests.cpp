/*
 * Renders the main window and the login page in a list of states to PNG files, then checks those
 * files against what the renderer says was shown: texts and pictures have to be listed for their
 * scene, and many must also have left pixels in their area. Two fake background services supply
 * the answers. A scene's callback brings its container into the wanted state. Palette, user
 * defaults and toasts are shared by the whole process, so what one scene sets stays for those
 * after it.
 */
#include <Gallery/SceneRenderer.h>

#include <Support/FakeBackgroundServices/FakeBackgroundService.h>
#include <Support/FakeBackgroundServices/TestBus.h>

#include <HostApp/LoginView.h>
#include <HostApp/MainContainer.h>
#include <Logger/ProductConfiguration.h>
#include <Preferences/SharedUserDefaults.h>
#include <Preferences/UserDefaultPreferenceKeys.h>
#include <ProductConfigManager/ProductConfigManager.h>
#include <Toast/ToastController.h>

#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Fake = TestSupport::FakeBackgroundService;

// A timer that never ticks: the pictures show the flags as a window shows them before its first
// check.
class StillTimer : public RepeatingTimer
{
public:
    // The callback is dropped, not stored, so nothing can run it later.
    void start(std::chrono::milliseconds, std::function<void()>) override {}
    void stop() override {}
};

// Something is drawn in the area: it holds a colour that none of the pixels around it has. What
// shows through an empty area (a flat fill, a gradient) is found beside it as well.
bool drawnIn(const QImage &image, const QRectF &area)
{
    // Grows to whole pixels: an area from 10.4 with a width of 20 becomes the pixels 10 to 30.
    const QRect inside = area.toAlignedRect();
    // One pixel more on each side, cut at the image's border. An area at the border has no ring on
    // that side, and one that fills the image has an empty ring, so its first pixel counts as
    // drawn.
    const QRect around = inside.adjusted(-1, -1, 1, 1).intersected(image.rect());
    QSet<QRgb> ring;
    for (int y = around.top(); y <= around.bottom(); ++y) {
        for (int x = around.left(); x <= around.right(); ++x) {
            if (!inside.contains(x, y))
                ring.insert(image.pixel(x, y));
        }
    }
    // An area wholly outside the image leaves nothing to walk over and counts as not drawn.
    const QRect pixels = inside.intersected(image.rect());
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            // The comparison is exact: a single pixel of a colour the ring lacks, such as a
            // letter's smoothed edge, is enough.
            if (!ring.contains(image.pixel(x, y)))
                return true;
        }
    }
    return false;
}

void useLoginType(AuthenticationType type)
{
    ProductConfigManager::shared()->setProductConfig(
        ProductConfig{QStringLiteral("https://sign.example.test"), Authentication{QStringLiteral("id"), type, QStringLiteral("label"), {}}});
}

TEST(HostWindowPngs, RenderEveryStateWithoutWarningsAndWithEveryChineseGlyph)
{
    qunsetenv("XCODE_RUNNING_FOR_PREVIEWS");
    TestSupport::ScopedProductIdentity identity(QStringLiteral(PRODUCT_BUNDLE));
    // With an empty name or version, the sidebar search further down would look for an empty text.
    ASSERT_FALSE(hostAppName().isEmpty());
    ASSERT_FALSE(appVersion().isEmpty());
    Fake bridge(Fake::Role::bridge);
    Fake service(Fake::Role::extensionService);
    ASSERT_TRUE(service.start());
    ASSERT_TRUE(bridge.start());
    // The bridge's answer carries the service's unique bus name, which exists once the service is
    // connected; hence the script comes after start().
    bridge.setScript({{"methods", {{"launchExtensionServiceIfNeededWithReply", {{"reply", {true, service.uniqueName().toStdString()}}}}}}});
    service.setScript({{"methods",
                        {{"getDeviceCodeWithReply", {{"reply", {"device-1", "ABCD-1234", "https://login.example.test/device", 1700000000000, 5000}}}},
                         {"getAuthTokenWithDeviceCode", {{"noAnswer", true}}}}}});

    // Parent of the containers and the login view. Declared after the two fakes, so its children
    // are deleted while those still exist.
    QObject owner;
    // The type is set right before the container is built. By the time the scenes are rendered the
    // shared type is ferrowin, so the first window must have taken customHostname while it was
    // built; the host-name check relies on that.
    const auto window = [&](AuthenticationType type) {
        useLoginType(type);
        return new MainContainer({}, std::make_unique<StillTimer>(), &owner);
    };
    // A container for each scene, so a selection or an open sheet does not carry over into another
    // picture.
    MainContainer *hostname = window(AuthenticationType::customHostname);
    MainContainer *plain = window(AuthenticationType::ferrowin);
    MainContainer *signedIn = window(AuthenticationType::ferrowin);
    MainContainer *settings = window(AuthenticationType::ferrowin);
    MainContainer *logout = window(AuthenticationType::ferrowin);
    MainContainer *deviceCode = window(AuthenticationType::ferrowin);
    MainContainer *toasts = window(AuthenticationType::ferrowin);
    MainContainer *darkGuide = window(AuthenticationType::ferrowin);
    MainContainer *darkSettings = window(AuthenticationType::ferrowin);
    auto *login = new LoginView(&MainContainer::toast, &owner);

    // The desktop's palette turns dark, as a dark theme gives it.
    const QPalette lightPalette = QGuiApplication::palette();
    // Starts from the light palette at each call, so calling it twice gives the same result as
    // once.
    const auto darkDesktop = [&] {
        QPalette dark = lightPalette;
        dark.setColor(QPalette::Window, QColor(0x2a, 0x2a, 0x2a));
        dark.setColor(QPalette::WindowText, Qt::white);
        dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
        dark.setColor(QPalette::Text, Qt::white);
        dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
        dark.setColor(QPalette::ButtonText, Qt::white);
        QGuiApplication::setPalette(dark);
    };

    const QByteArray windowQml = "import QtQuick\nimport Navello.HostApp\nMainContainerView { width: 900; height: 600 }";
    const auto scene = [&](const char *name, MainContainer *container, std::function<void()> whenShown = {}) {
        return SceneRenderer::Scene{QString::fromLatin1(name), windowQml, {{"container", QVariant::fromValue(container)}}, {932, 632}, std::move(whenShown)};
    };
    // Order matters: the signed-out states come before the scene that stores the login, and the
    // toasts come last because they go to a controller shared by the windows.
    const QList<SceneRenderer::Scene> scenes{
        scene("signed-out-host-name", hostname),
        scene("signed-out", plain),
        scene("signed-out-dark", darkGuide, darkDesktop),
        scene("advanced-settings-dark", darkSettings,
              [&] {
                  darkDesktop();
                  darkSettings->mainView()->setSelection(1);
              }),
        // The states from here on are drawn light again.
        scene("signed-in", signedIn,
              [&] {
                  QGuiApplication::setPalette(lightPalette);
                  sharedUserDefaults()->set(QStringLiteral("ada"), &UserDefaultPreferenceKeys::userName);
                  sharedUserDefaults()->set(QStringLiteral("Acme"), &UserDefaultPreferenceKeys::enterpriseName);
                  // Written last, so whatever reacts to the login finds both names in place.
                  sharedUserDefaults()->set(true, &UserDefaultPreferenceKeys::isLogin);
              }),
        scene("advanced-settings", settings, [settings] { settings->mainView()->setSelection(1); }),
        scene("logout-sheet", logout, [logout] { logout->mainView()->setShowLogout(true); }),
        scene("device-code-sheet", deviceCode,
              [deviceCode] {
                  deviceCode->mainView()->setShowDeviceLogin(true);
                  // The code comes over the bus after the sheet opens; without the wait the
                  // picture could be taken before it.
                  SceneRenderer::settle([deviceCode] { return !deviceCode->deviceCode()->userCode().isEmpty(); });
              }),
        SceneRenderer::Scene{QStringLiteral("login-page"), "import QtQuick\nimport Navello.HostApp\nLoginPage { width: 900; height: 600 }",
                             {{"login", QVariant::fromValue(login)}}, {932, 632}, {}},
        scene("toasts", toasts,
              [] {
                  MainContainer::toast(QStringLiteral("请输入企业域名"), ToastType::error);
                  MainContainer::toast(QStringLiteral("服务未启动，请先按照指引启动服务"), ToastType::warning);
                  MainContainer::toast(QStringLiteral("登录失败：请检查网络情况"), ToastType::info);
                  SceneRenderer::settle([] { return ToastController::shared().messages().size() == 3; });
              }),
    };
    const ViewGallery::Result result = SceneRenderer::render(QStringLiteral(HOST_WINDOW_PNG_DIR), scenes);

    EXPECT_TRUE(result.warnings.isEmpty()) << result.warnings.join(u'\n').toStdString();
    EXPECT_EQ(SceneRenderer::missingChineseGlyphs(result), QStringList());
    // Renderings are matched to scenes by index from here on, so the counts must agree.
    ASSERT_EQ(result.renderings.size(), scenes.size());
    // A sheet covers part of the window: what lies under it is not looked for.
    const QStringList sheets{QStringLiteral("logout-sheet"), QStringLiteral("device-code-sheet")};
    for (qsizetype index = 0; index < scenes.size(); ++index) {
        const ViewGallery::Rendering &rendering = result.renderings[index];
        const QImage image(rendering.file);
        ASSERT_FALSE(image.isNull()) << rendering.file.toStdString();
        // A picture of one flat colour needs a colour table with a single entry; a count above 1
        // means a second colour was painted.
        EXPECT_GT(image.convertToFormat(QImage::Format_Indexed8).colorCount(), 1) << rendering.file.toStdString() << " is blank";
        // Every picture is drawn, not only those that happened to be ready.
        if (!sheets.contains(scenes[index].name)) {
            for (const ViewGallery::ShownPicture &picture : rendering.pictures)
                EXPECT_TRUE(drawnIn(image, picture.area)) << rendering.file.toStdString() << ": " << picture.source.toStdString() << " is not drawn";
        }
        if (scenes[index].name == QLatin1String("login-page"))
            continue;
        // The sidebar's name and version badge, from the bundle's Info.plist.
        for (const QString &sidebarText : {hostAppName(), appVersion()}) {
            // This search runs for the sheet scenes as well, unlike the one for pictures. The
            // ASSERT_NE below stops the test before an end iterator is read.
            const auto shown = std::find_if(rendering.texts.begin(), rendering.texts.end(),
                                            [&](const ViewGallery::ShownText &text) { return text.text == sidebarText; });
            ASSERT_NE(shown, rendering.texts.end()) << rendering.file.toStdString() << " shows no " << sidebarText.toStdString();
            EXPECT_TRUE(drawnIn(image, shown->area)) << rendering.file.toStdString() << ": " << sidebarText.toStdString() << " is not drawn";
        }
    }
    // What each state must show.
    const auto shows = [&](const char *name, const QString &text) {
        // The name has to be one of the scenes' names: the position found here is the index into
        // the renderings.
        const auto scene = std::find_if(scenes.begin(), scenes.end(), [&](const auto &each) { return each.name == QLatin1String(name); });
        // Compares whole texts, so a label that merely contains the wanted words does not count.
        for (const ViewGallery::ShownText &shown : result.renderings[scene - scenes.begin()].texts) {
            if (shown.text == text)
                return true;
        }
        return false;
    };
    // Either the prompt or the default postfix proves the host-name field; the next line makes
    // sure the ferrowin window has no postfix.
    EXPECT_TRUE(shows("signed-out-host-name", "请输入企业域名") || shows("signed-out-host-name", ProductConfigManager::defaultHostnamePostfix));
    EXPECT_FALSE(shows("signed-out", ProductConfigManager::defaultHostnamePostfix));
    EXPECT_TRUE(shows("signed-out", "未登录"));
    EXPECT_TRUE(shows("signed-out-dark", "未登录"));
    EXPECT_TRUE(shows("advanced-settings-dark", "补全设置"));
    EXPECT_TRUE(shows("signed-in", "ada[Acme]"));
    EXPECT_TRUE(shows("advanced-settings", "补全设置"));
    EXPECT_TRUE(shows("logout-sheet", QStringLiteral("注销后，您在Xcode上将无法使用") + hostAppName() + QStringLiteral("。")));
    EXPECT_TRUE(shows("device-code-sheet", "ABCD-1234"));
    EXPECT_TRUE(shows("login-page", "帮助文档"));
    EXPECT_TRUE(shows("toasts", "服务未启动，请先按照指引启动服务"));
    // The guide's pictures, the update button's symbol and the sheet's logo, drawn where they are.
    const auto drawnPicture = [&](const char *name, const QString &source) {
        const auto scene = std::find_if(scenes.begin(), scenes.end(), [&](const auto &each) { return each.name == QLatin1String(name); });
        const ViewGallery::Rendering &rendering = result.renderings[scene - scenes.begin()];
        // The source's end is compared, since what comes before the file or symbol name depends on
        // where it is loaded from.
        const auto picture = std::find_if(rendering.pictures.begin(), rendering.pictures.end(),
                                          [&](const ViewGallery::ShownPicture &each) { return each.source.endsWith(source); });
        return picture != rendering.pictures.end() && drawnIn(QImage(rendering.file), picture->area);
    };
    for (const char *guide : {"signed-out", "signed-out-dark", "signed-in"}) {
        EXPECT_TRUE(drawnPicture(guide, QStringLiteral("/GuildService.png"))) << guide;
        EXPECT_TRUE(drawnPicture(guide, QStringLiteral("/GuildEditor.png"))) << guide;
        EXPECT_TRUE(drawnPicture(guide, QStringLiteral("arrowshape.up.circle.fill"))) << guide;
    }
    // The loop over pictures skips the sheets, so the logo in front is asked for by name.
    EXPECT_TRUE(drawnPicture("logout-sheet", QStringLiteral("/Logo.png")));
}

} // namespace
