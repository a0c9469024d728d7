/*
 * Drives a main window against the fixture's scripted service and shared preferences to check when
 * its badge is on and which preferences it takes up. A table covers the eight combinations of
 * sign-in, running service and granted permission, where one lights the badge. The remaining tests
 * look at a window that has not appeared yet, a sign-in written to the preferences file by a
 * separate process, and a signed-in user whose service is stopped.
 */
#include "HostAppFixture.h"

#include <HostApp/MainContainer.h>
#include <Preferences/UserDefaultPreferenceKeys.h>
#include <ProductConfigManager/ProductConfigManager.h>

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>

#include <Support/NamedRow.h>

namespace {

using TestSupport::await;
using TestSupport::waitUntil;

struct BadgeCase
{
    const char *name;
    bool isLogin;
    bool running;
    bool permitted;
    bool on;
};

using TestSupport::PrintTo;

class Badge : public HostAppTest, public testing::WithParamInterface<BadgeCase>
{
};

TEST_P(Badge, IsOnOnlyWhenSignedInRunningAndPermitted)
{
    const BadgeCase &badge = GetParam();
    // The sign-in flag and the scripted reply are in place before the window is made, so its first
    // check already sees the row's values.
    sharedUserDefaults()->set(badge.isLogin, &UserDefaultPreferenceKeys::isLogin);
    scriptService({{"getXPCServiceAccessibilityPermissionWithReply", {{"reply", {badge.permitted}}}}});
    auto window = windowWithService(badge.running);
    // Access follows the service's answer even where the row says it is not running. In
    // SignedInAndPermitted it is true and the badge still stays off, so running counts on its own.
    ASSERT_EQ(window->status()->serviceIsAccess(), badge.permitted);
    EXPECT_EQ(window->badgeOn(), badge.on);
}

INSTANTIATE_TEST_SUITE_P(TruthTable, Badge,
                         testing::Values(BadgeCase{"Nothing", false, false, false, false}, BadgeCase{"OnlyPermitted", false, false, true, false},
                                         BadgeCase{"OnlyRunning", false, true, false, false}, BadgeCase{"RunningAndPermitted", false, true, true, false},
                                         BadgeCase{"OnlySignedIn", true, false, false, false}, BadgeCase{"SignedInAndPermitted", true, false, true, false},
                                         BadgeCase{"SignedInAndRunning", true, true, false, false}, BadgeCase{"All", true, true, true, true}),
                         TestSupport::RowName());

class Window : public HostAppTest
{
};

TEST_F(Window, ANewWindowShowsTheGuideAndTheBadgeOff)
{
    sharedUserDefaults()->set(true, &UserDefaultPreferenceKeys::isLogin);
    sharedUserDefaults()->set(QStringLiteral("acme"), &UserDefaultPreferenceKeys::enterpriseHostPrefix);
    // The container is used without appear(), so no check has found the service and the stored
    // sign-in alone cannot light the badge.
    MainContainer container({}, std::make_unique<FakeTimer>(clock));
    MainView &window = *container.mainView();
    EXPECT_EQ(window.selection(), -1);
    EXPECT_EQ(window.enterpriseHostPrefix(), "acme");
    EXPECT_FALSE(window.badgeOn());
    EXPECT_FALSE(window.showDeviceLogin());
    EXPECT_FALSE(window.showLogout());
    // The prefix is read once: a later change elsewhere leaves the window's alone.
    sharedUserDefaults()->set(QStringLiteral("other"), &UserDefaultPreferenceKeys::enterpriseHostPrefix);
    EXPECT_EQ(window.enterpriseHostPrefix(), "acme");
}

TEST_F(Window, SignInWrittenByAnotherProcessFlipsTheBadge)
{
    auto window = windowWithService(true);
    EXPECT_FALSE(window->badgeOn());
    // The spy is attached before the writer starts, so a notice that comes while the process is
    // still ending is counted too.
    QSignalSpy badge(window.get(), &MainView::badgeOnChanged);
    const QString file = sharedUserDefaults()->filePath();
    // Another process signs the user in, as the extension service does.
    QProcess writer;
    // The script keeps the keys already in the file, adds the sign-in, and moves a finished copy
    // into place, so a reader meets either the old file or the new one, not half of it.
    writer.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import plistlib,sys,os\np=sys.argv[1]\nd=plistlib.load(open(p,'rb')) if os.path.exists(p) else {}\n"
                                 "d['isLogin']=True\nd['UserName']='ada'\nt=p+'.tmp'\nplistlib.dump(d,open(t,'wb'))\nos.replace(t,p)\n"),
                  file});
    // A loaded machine may take many seconds to start the interpreter.
    ASSERT_TRUE(waitUntil([&] { return writer.state() == QProcess::NotRunning; }, std::chrono::seconds(90)));
    ASSERT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
    // A read may take the change in before its notice comes round; the view goes by the notice.
    ASSERT_TRUE(waitUntil([&] { return badge.count() >= 1; }));
    EXPECT_TRUE(window->badgeOn());
    EXPECT_EQ(window->userName(), "ada");
}

TEST_F(Window, SignedInWithTheServiceStoppedTheBadgeStaysOff)
{
    sharedUserDefaults()->set(true, &UserDefaultPreferenceKeys::isLogin);
    auto window = windowWithService(false);
    EXPECT_FALSE(window->badgeOn());
}

} // namespace
