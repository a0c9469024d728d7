/*
 * Loads the app's QML pages and sheets into a test view and checks what is drawn, what is visible
 * and what a click leads to. A test prepares the state first (stored names, a logo file, scripted
 * service answers), then builds the C++ view object and hands it to the QML as a property, and
 * finally looks items up by name in the harness.
 */
#include "HostAppFixture.h"

#include <HostApp/DeviceCodeView.h>
#include <HostApp/GuildView.h>
#include <HostApp/LogoutView.h>
#include <Preferences/UserDefaultPreferenceKeys.h>

#include <Support/RecordingUrlOpener.h>
#include <Support/TemporaryMainBundle.h>
#include <Support/ViewHarness.h>
#include <Support/NamedRow.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>

namespace {

using TestSupport::waitUntil;

// Markup that a rich-text view would turn into a bold letter and a link.
const QString markup = QStringLiteral("<b>x</b><a href=\"https://evil.example.test/\">click</a>");

// The window's texts and the device-code sheet, loaded as the window loads them.
class HostViews : public HostAppTest
{
protected:

    // The sheet after the service answered with the code and the address.
    bool showSheet(const QString &userCode, const QString &address)
    {
        // The answers are scripted before appear() asks for them. The token request gets none, so
        // no login ends the sheet while a test looks at it.
        scriptService({{"getDeviceCodeWithReply", {{"reply", {"device-1", userCode.toStdString(), address.toStdString(), 1700000000000, 5000}}}},
                       {"getAuthTokenWithDeviceCode", {{"noAnswer", true}}}});
        sheet = std::make_unique<DeviceCodeView>([] {}, [](const QString &, const QString &) {}, toastRecorder());
        sheet->appear();
        // The QML is loaded after the code has arrived; when the wait fails, nothing is shown and
        // the caller's ASSERT_TRUE stops the test.
        return waitUntil([&] { return sheet->userCode() == userCode; })
            && harness.show("import Navello.HostApp\nDeviceCodeSheet {}", {{"deviceCode", QVariant::fromValue(sheet.get())}}, {600, 300});
    }

    // Sends the click to the view at the item's centre in scene coordinates, so the view decides
    // which item gets it. The item must not be null.
    void click(QQuickItem *item)
    {
        QTest::mouseClick(&harness.view, Qt::LeftButton, {}, ViewHarness::sceneRect(item).center().toPoint());
    }

    TestSupport::SharedRecordingUrlOpener opener;
    std::unique_ptr<DeviceCodeView> sheet;
    // Declared after the sheet and so destroyed before it: the QML goes while the object it was
    // handed still exists.
    ViewHarness harness;
};

TEST_F(HostViews, TheAccountNameIsDrawnAsItsCharacters)
{
    sharedUserDefaults()->set(markup, &UserDefaultPreferenceKeys::userName);
    sharedUserDefaults()->set(markup, &UserDefaultPreferenceKeys::enterpriseName);
    sharedUserDefaults()->set(true, &UserDefaultPreferenceKeys::isLogin);
    const auto window = makeWindow();
    GuildView guide(window.get(), toastRecorder());
    ASSERT_TRUE(harness.show("import Navello.HostApp\nGuildPage { width: 900; height: 600 }",
                             {{"window", QVariant::fromValue(window.get())}, {"guide", QVariant::fromValue(&guide)}}, {900, 600}));
    // The page joins the two stored names as name[enterprise], so the markup has to come out
    // twice, with the brackets around the second.
    ViewHarness::expectDrawnAsCharacters(harness.item(QStringLiteral("accountName")), markup + u'[' + markup + u']');
}

TEST_F(HostViews, TheSignOutSheetShowsTheBundlesLogo)
{
    TestSupport::TemporaryMainBundle bundle;
    ASSERT_TRUE(QDir().mkpath(bundle.bundle().resourcesPath()));
    QImage logo(40, 20, QImage::Format_ARGB32);
    logo.fill(Qt::darkCyan);
    ASSERT_TRUE(logo.save(QDir(bundle.bundle().resourcesPath()).filePath(QStringLiteral("Logo.png"))));
    LogoutView logout([] {}, toastRecorder());
    ASSERT_TRUE(harness.show("import Navello.HostApp\nLogoutSheet {}", {{"logout", QVariant::fromValue(&logout)}}, {300, 300}));
    QQuickItem *shown = harness.item(QStringLiteral("logo"));
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    // The file is 20 pixels high, so the 100 is the sheet's own size, not the image's.
    EXPECT_EQ(shown->height(), 100);
    EXPECT_EQ(shown->property("status").toInt(), 1 /* Image.Ready */);
}

// The guide's colours are the system's, and the page follows the desktop into its dark scheme
// and back while it is shown.
TEST_F(HostViews, TheGuideDrawsSystemColoursAndFollowsTheDesktopScheme)
{
    // The palette belongs to the whole application, so it is kept here to be put back.
    const QPalette original = QGuiApplication::palette();
    const auto window = makeWindow();
    GuildView guide(window.get(), toastRecorder());
    ASSERT_TRUE(harness.show("import Navello.HostApp\nGuildPage { width: 900; height: 600 }",
                             {{"window", QVariant::fromValue(window.get())}, {"guide", QVariant::fromValue(&guide)}}, {900, 600}));
    // A missing item reads as "none", which fails the comparison instead of dereferencing null.
    const auto colour = [&](const char *name, const char *property) {
        const QQuickItem *item = harness.item(QString::fromLatin1(name));
        return item ? item->property(property).value<QColor>().name().toStdString() : std::string("none");
    };
    const auto scheme = [&] {
        return colour("guidePage", "color") + " " + colour("stepTitle", "color") + " " + colour("signedOut", "color") + " "
            + colour("loginButton", "fillColor");
    };
    EXPECT_EQ(scheme(), "#ffffff #000000 #ff3b30 #007aff");

    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(0x2a, 0x2a, 0x2a));
    QGuiApplication::setPalette(dark);
    // The palette's #2a2a2a is not what is drawn: it marks the scheme as dark, and the page
    // answers with a #333333 of its own.
    EXPECT_EQ(scheme(), "#333333 #ffffff #ff453a #0a84ff");

    QGuiApplication::setPalette(original);
    EXPECT_EQ(scheme(), "#ffffff #000000 #ff3b30 #007aff");
}

TEST_F(HostViews, TheUserCodeAndTheAddressAreDrawnAsTheirCharacters)
{
    const QString address = QStringLiteral("https://login.example.test/device?") + markup;
    ASSERT_TRUE(showSheet(markup, address));
    ViewHarness::expectDrawnAsCharacters(harness.item(QStringLiteral("userCode")), markup);
    ViewHarness::expectDrawnAsCharacters(harness.item(QStringLiteral("verificationAddress")), address);
}

struct LinkCase
{
    const char *name;
    QString address;
    bool isLink;
};

using TestSupport::PrintTo;

// HostViews already brings the test base class, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second one.
class DeviceCodeLink : public HostViews, public testing::WithParamInterface<LinkCase>
{
};

TEST_P(DeviceCodeLink, IsShownForAnAddressAloneAndFollowingItLeavesTheClipboardAlone)
{
    ASSERT_TRUE(showSheet(QStringLiteral("WXYZ-0001"), GetParam().address));
    QQuickItem *shown = harness.item(QStringLiteral("verificationAddress"));
    ASSERT_NE(shown, nullptr);
    // An address that is not one is left out; there is nothing to follow.
    EXPECT_EQ(shown->isVisible(), GetParam().isLink);
    // Set before the click, so that a copy made by following the link would replace it and show in
    // the last check.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    if (shown->isVisible())
        click(shown);
    const QList<QUrl> opened = GetParam().isLink ? QList<QUrl>{QUrl(GetParam().address)} : QList<QUrl>{};
    EXPECT_TRUE(waitUntil([&] { return opener->handed == opened; }));
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "before");
}

// The bracket in the second address opens an IPv6 host and is not closed, so QUrl finds no valid
// address in it.
INSTANTIATE_TEST_SUITE_P(Cases, DeviceCodeLink,
                         testing::Values(LinkCase{"Valid", QStringLiteral("https://login.example.test/device"), true},
                                         LinkCase{"NotAnAddress", QStringLiteral("http://[bad"), false}),
                         TestSupport::RowName());

} // namespace
