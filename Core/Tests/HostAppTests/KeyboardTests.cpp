#include "FocusMarkPicture.h"
#include "HostAppFixture.h"

#include <HostApp/LoginView.h>
#include <HostApp/MainContainer.h>
#include <Preferences/UserDefaultPreferenceKeys.h>
#include <Toast/ToastController.h>

#include <Support/KeyboardWalk.h>
#include <Support/NamedRow.h>
#include <Support/RecordingUrlOpener.h>

#include <QClipboard>
#include <QGuiApplication>

namespace {

using TestSupport::waitUntil;

// The window and the login page as the program shows them, driven by key and mouse events sent
// to their window.
class Keyboard : public HostAppTest
{
protected:
    bool showWindow()
    {
        container = std::make_unique<MainContainer>(ServiceStatusMonitor::LaunchAgentSetup{}, std::make_unique<FakeTimer>(clock));
        return harness.show("import Navello.HostApp\nMainContainerView { width: 900; height: 600 }",
                            {{"container", QVariant::fromValue(container.get())}}, {900, 600});
    }

    MainView &window() const { return *container->mainView(); }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(&harness.view, key, modifiers); }

    QString focused() const { return TestSupport::focusedItem(harness.view); }
    QString walk(int steps, Qt::Key key = Qt::Key_Tab) { return TestSupport::walkFocus(harness.view, steps, key); }

    // Presses Tab until the named item holds the focus, at most once round the window.
    bool tabTo(const QString &name)
    {
        for (int presses = 0; presses < 20; ++presses) {
            const QQuickItem *item = harness.view.activeFocusItem();
            if (item && item->objectName() == name)
                return true;
            press(Qt::Key_Tab);
        }
        return false;
    }

    // A sheet has opened once it has taken the focus.
    bool sheetHasFocus(const char *sheet)
    {
        return waitUntil([&] {
            const QQuickItem *item = harness.view.activeFocusItem();
            return item && item->objectName() == QLatin1String(sheet);
        });
    }

    bool toastShown(const QString &text) const
    {
        return waitUntil([&] {
            const QList<ToastController::Message> shown = ToastController::shared().messages();
            return std::any_of(shown.begin(), shown.end(), [&](const auto &message) { return message.content == text; });
        });
    }

    void click(const char *name)
    {
        QTest::mouseClick(&harness.view, Qt::LeftButton, {}, ViewHarness::sceneRect(harness.item(QString::fromLatin1(name))).center().toPoint());
    }

    std::unique_ptr<MainContainer> container;
    ViewHarness harness;
};

TEST_F(Keyboard, TabWalksTheGuideInReadingOrderAndWrapsAround)
{
    useLoginType(AuthenticationType::customHostname);
    ASSERT_TRUE(showWindow());
    EXPECT_EQ(walk(10).toStdString(),
              "checkUpdate, guideEntry, advancedEntry, sidebarToggle, hostPrefixField, loginButton, openAccessibilitySettings, "
              "openExtensionSettings, restartEditor, checkUpdate");
    EXPECT_EQ(walk(2, Qt::Key_Backtab).toStdString(), "restartEditor, openExtensionSettings");
}

// The host name is typed into its field and the sign-in pressed with Space: the prefix is
// checked and stored, and the window says that the service is not running.
TEST_F(Keyboard, TheSignInIsReachedTypedAndPressedByKeys)
{
    useLoginType(AuthenticationType::customHostname);
    ASSERT_TRUE(showWindow());
    EXPECT_EQ(walk(5).toStdString(), "checkUpdate, guideEntry, advancedEntry, sidebarToggle, hostPrefixField");
    for (const char letter : {'a', 'c', 'm', 'e'})
        QTest::keyClick(&harness.view, letter);
    EXPECT_EQ(window().enterpriseHostPrefix(), "acme");
    EXPECT_EQ(walk(1).toStdString(), "loginButton");
    press(Qt::Key_Space);
    EXPECT_TRUE(toastShown(QStringLiteral("服务未启动，请先按照指引启动服务")));
    EXPECT_EQ(sharedUserDefaults()->valueForKey(QStringLiteral("EnterpriseHostPrefix")), QVariant("acme"));
}

// Space on an entry shows its page, whose controls come next; Return goes back.
TEST_F(Keyboard, SpaceAndReturnChoosePagesAndTheWalkGoesThroughTheShownOne)
{
    useLoginType(AuthenticationType::ferrowin);
    ASSERT_TRUE(showWindow());
    EXPECT_EQ(walk(1).toStdString(), "checkUpdate");
    press(Qt::Key_Space);
    EXPECT_TRUE(waitUntil([&] { return callsOf("checkUpdateWithReply") == 1; }));
    EXPECT_EQ(walk(2).toStdString(), "guideEntry, advancedEntry");
    press(Qt::Key_Space);
    EXPECT_EQ(window().selection(), 1);
    EXPECT_EQ(walk(8).toStdString(),
              "sidebarToggle, realtimeSwitch, styleChoice, resetButton, shortcutRecorder, checkUpdate, guideEntry, advancedEntry");
    EXPECT_EQ(walk(1, Qt::Key_Backtab).toStdString(), "guideEntry");
    press(Qt::Key_Return);
    EXPECT_EQ(window().selection(), 0);
    EXPECT_EQ(walk(3).toStdString(), "advancedEntry, sidebarToggle, loginButton");
}

// The sign-out sheet takes the focus, keeps the walk to its buttons, and Escape cancels it as
// "取消" does; Enter confirms.
TEST_F(Keyboard, TheSignOutSheetIsWalkedCancelledWithEscapeAndConfirmedWithEnter)
{
    useLoginType(AuthenticationType::ferrowin);
    sharedUserDefaults()->set(QStringLiteral("ada"), &UserDefaultPreferenceKeys::userName);
    sharedUserDefaults()->set(true, &UserDefaultPreferenceKeys::isLogin);
    ASSERT_TRUE(showWindow());
    EXPECT_EQ(walk(5).toStdString(), "checkUpdate, guideEntry, advancedEntry, sidebarToggle, logoutButton");
    press(Qt::Key_Space);
    ASSERT_TRUE(sheetHasFocus("logoutSheetContent"));
    EXPECT_EQ(walk(3).toStdString(), "cancelLogout, confirmLogout, cancelLogout");
    press(Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !window().showLogout(); }));
    EXPECT_EQ(sharedUserDefaults()->valueForKey(QStringLiteral("isLogin")), QVariant(true));
    // The focus is back where the sheet was opened.
    EXPECT_EQ(focused().toStdString(), "logoutButton");

    press(Qt::Key_Space);
    ASSERT_TRUE(sheetHasFocus("logoutSheetContent"));
    EXPECT_EQ(walk(2).toStdString(), "cancelLogout, confirmLogout");
    press(Qt::Key_Enter);
    EXPECT_TRUE(waitUntil([&] { return !window().showLogout(); }));
    EXPECT_EQ(sharedUserDefaults()->valueForKey(QStringLiteral("isLogin")), QVariant(false));
}

// The login page's "登录" opens the device-code sheet, whose link and buttons are walked and
// pressed by keys; Escape closes it as "关闭" does.
TEST_F(Keyboard, TheLoginPageOpensTheDeviceCodeSheetWhoseButtonsTakeKeys)
{
    const QString address = QStringLiteral("https://login.example.test/device");
    scriptService({{"getDeviceCodeWithReply", {{"reply", {"device-1", "WXYZ-0001", address.toStdString(), 1700000000000, 5000}}}},
                   {"getAuthTokenWithDeviceCode", {{"noAnswer", true}}}});
    TestSupport::SharedRecordingUrlOpener opener;
    LoginView login(toastRecorder());
    ASSERT_TRUE(harness.show("import Navello.HostApp\nLoginPage { width: 900; height: 600 }", {{"login", QVariant::fromValue(&login)}}, {900, 600}));
    EXPECT_EQ(walk(2).toStdString(), "signIn, signIn");
    press(Qt::Key_Space);
    ASSERT_TRUE(sheetHasFocus("deviceCodeSheetContent"));
    ASSERT_TRUE(waitUntil([&] { return login.deviceCodeView()->userCode() == "WXYZ-0001"; }));
    EXPECT_EQ(walk(4).toStdString(), "verificationLink, closeDeviceCode, copyAndGo, verificationLink");
    press(Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return opener->handed == QList<QUrl>{QUrl(address)}; }));
    EXPECT_EQ(walk(2).toStdString(), "closeDeviceCode, copyAndGo");
    press(Qt::Key_Space);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "WXYZ-0001");
    press(Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !login.showAlert(); }));
}

// The window's own device-code sheet closes on Escape and on Space on "关闭".
TEST_F(Keyboard, TheWindowsDeviceCodeSheetClosesByKeys)
{
    scriptService({{"getDeviceCodeWithReply", {{"reply", {"device-1", "WXYZ-0001", "https://login.example.test/device", 1700000000000, 5000}}}},
                   {"getAuthTokenWithDeviceCode", {{"noAnswer", true}}}});
    ASSERT_TRUE(showWindow());
    for (const Qt::Key closing : {Qt::Key_Escape, Qt::Key_Space}) {
        window().setShowDeviceLogin(true);
        ASSERT_TRUE(sheetHasFocus("deviceCodeSheetContent"));
        ASSERT_TRUE(waitUntil([&] { return container->deviceCode()->userCode() == "WXYZ-0001"; }));
        if (closing == Qt::Key_Space) {
            EXPECT_EQ(walk(2).toStdString(), "verificationLink, closeDeviceCode");
        }
        press(closing);
        EXPECT_TRUE(waitUntil([&] { return !window().showDeviceLogin(); })) << closing;
    }
}

// A click acts without the keyboard's mark: on a button of ours, which takes no focus, and on the
// host-name field, a switch and the shortcut recorder, which do.
TEST_F(Keyboard, AClickLeavesNoFocusMark)
{
    useLoginType(AuthenticationType::customHostname);
    ASSERT_TRUE(showWindow());
    const auto clickTakesTheFocusUnmarked = [&](const char *name) {
        click(name);
        EXPECT_TRUE(waitUntil([&] { return harness.view.activeFocusItem() == harness.item(QString::fromLatin1(name)); })) << name;
        EXPECT_TRUE(harness.items(QStringLiteral("focusMark")).isEmpty()) << name;
    };
    clickTakesTheFocusUnmarked("hostPrefixField");
    click("advancedEntry");
    ASSERT_TRUE(waitUntil([&] { return window().selection() == 1 && !harness.items(QStringLiteral("realtimeSwitch")).isEmpty(); }));
    EXPECT_TRUE(harness.items(QStringLiteral("focusMark")).isEmpty());
    clickTakesTheFocusUnmarked("realtimeSwitch");
    clickTakesTheFocusUnmarked("shortcutRecorder");
}

struct FocusMarkCase
{
    const char *name;
    AuthenticationType loginType;
    int page;
    bool sidebarShown;
    const char *control;
};

using TestSupport::PrintTo;

class FocusMarkInPicture : public Keyboard, public testing::WithParamInterface<FocusMarkCase>
{
};

// The control that Tab reaches shows the window's ring in the accent, whole, and no frame of the
// Controls' own style around it.
TEST_P(FocusMarkInPicture, TabGivesTheControlOneRingInTheAccent)
{
    const FocusMarkCase &row = GetParam();
    useLoginType(row.loginType);
    // Signed out: the guide asks for the host name where the login type needs one.
    sharedUserDefaults()->set(false, &UserDefaultPreferenceKeys::isLogin);
    ASSERT_TRUE(showWindow());
    window().setSelection(row.page);
    if (!row.sidebarShown) {
        ASSERT_TRUE(tabTo(QStringLiteral("sidebarToggle")));
        press(Qt::Key_Space);
    }
    ASSERT_TRUE(tabTo(QString::fromLatin1(row.control)));
    EXPECT_EQ(focused(), QString::fromLatin1(row.control));

    const QImage picture = harness.view.grabWindow();
    const QList<QQuickItem *> marks = harness.items(QStringLiteral("focusMark"));
    ASSERT_EQ(marks.size(), 1);
    EXPECT_TRUE(FocusMarkPicture::ringDrawn(picture, *marks.front(), SystemColors::shared().accent()));
    const QRectF around = ViewHarness::sceneRect(marks.front()).adjusted(-2, -2, 2, 2);
    EXPECT_EQ(FocusMarkPicture::coloursIn(picture, around, FocusMarkPicture::controlsFocusColours(*harness.view.engine())), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Controls, FocusMarkInPicture,
    testing::Values(FocusMarkCase{"HostPrefixField", AuthenticationType::customHostname, 0, true, "hostPrefixField"},
                    FocusMarkCase{"RealtimeSwitch", AuthenticationType::ferrowin, 1, true, "realtimeSwitch"},
                    FocusMarkCase{"StyleChoice", AuthenticationType::ferrowin, 1, true, "styleChoice"},
                    FocusMarkCase{"ResetButton", AuthenticationType::ferrowin, 1, true, "resetButton"},
                    FocusMarkCase{"ShortcutRecorder", AuthenticationType::ferrowin, 1, true, "shortcutRecorder"},
                    FocusMarkCase{"SidebarToggle", AuthenticationType::ferrowin, 0, true, "sidebarToggle"},
                    FocusMarkCase{"SidebarToggleWithoutSidebar", AuthenticationType::ferrowin, 0, false, "sidebarToggle"}),
    TestSupport::RowName());

// While on, the switch's track is filled with the accent.
TEST_F(Keyboard, TheSwitchIsFilledWithTheAccentWhileOn)
{
    sharedUserDefaults()->set(true, &UserDefaultPreferenceKeys::realtimeSuggestionToggle);
    ASSERT_TRUE(showWindow());
    window().setSelection(1);
    QQuickItem *toggle = harness.item(QStringLiteral("realtimeSwitch"));
    ASSERT_NE(toggle, nullptr);
    const auto *track = toggle->property("indicator").value<QQuickItem *>();
    ASSERT_NE(track, nullptr);

    const QImage picture = harness.view.grabWindow();
    // The handle rests at the end of the track while on: the fill shows at its start.
    const QRectF area = ViewHarness::sceneRect(track);
    const QPoint fill = QPointF(area.left() + area.width() / 4, area.center().y()).toPoint();
    EXPECT_EQ(QColor(picture.pixel(fill)).name(), SystemColors::shared().accent().name());
}

} // namespace
