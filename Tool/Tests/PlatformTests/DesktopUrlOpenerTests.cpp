#include <Platform/DesktopUrlOpener.h>
#include <Platform/ProgramTable.h>

#include <Support/AwaitHelpers.h>
#include <Support/FakeBackgroundServices/TestBus.h>
#include <Support/NamedRow.h>
#include <Support/QtPrinters.h>
#include <Support/StandInBrowser.h>
#include <Support/StandInPortal.h>

#include <QStringList>

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace std::chrono_literals;
using Platform::DesktopUrlOpener;
using Platform::ExternalProgram;
using Platform::ProgramTable;
using Outcome = Platform::UrlOpener::Outcome;
using TestSupport::StandInPortal;

// A sign-in address carries the sign-in state in its query and fragment.
const QUrl address(QStringLiteral("https://sso.example.com/authorize?state=st-9&x=%20#st-9"));
const QString handedOver = address.toString(QUrl::FullyEncoded);

QStringList printed;

void recordMessage(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    if (QByteArray(context.category) == "navello.urlopener")
        printed.append(message);
}

// The opener on a bus of the test's own, where no portal runs unless the test starts one, with
// the stand-in browser as xdg-open.
class DesktopOpening
{
public:
    explicit DesktopOpening(DesktopUrlOpener::Options options = {})
        : opener(bus.connection(), options)
    {
        printed.clear();
        qInstallMessageHandler(&recordMessage);
        ProgramTable::setPath(ExternalProgram::xdgOpen, browser.program());
    }
    ~DesktopOpening()
    {
        ProgramTable::setPath(ExternalProgram::xdgOpen, std::nullopt);
        qInstallMessageHandler(nullptr);
    }

    TestSupport::OpenBus bus;
    TestSupport::StandInBrowser browser;
    DesktopUrlOpener opener;
};

struct HandlerCase
{
    const char *name;
    std::optional<StandInPortal::Answer> portal;
    // The stand-in browser's exit status; none: there is no xdg-open.
    std::optional<int> browserStatus;
    Outcome outcome;
    // Why each failed, after the address's scheme and host, when nothing opened it.
    const char *failure;
};

using TestSupport::PrintTo;

class DesktopUrlOpenerHandlers : public testing::TestWithParam<HandlerCase>
{
};

// The portal gets the address whole; xdg-open gets it only when the portal did not take it; and
// a failure is told by scheme and host alone.
TEST_P(DesktopUrlOpenerHandlers, OpenThroughThePortalElseXdgOpen)
{
    const HandlerCase &row = GetParam();
    // A portal that never answers is waited for briefly; one that answers is given time enough.
    DesktopOpening opening({row.portal == StandInPortal::Answer::none ? 200ms : 10s, 10s});
    std::optional<StandInPortal> portal;
    if (row.portal) {
        portal.emplace(opening.bus.address(), *row.portal);
        ASSERT_TRUE(portal->serving);
    }
    if (row.browserStatus)
        opening.browser.setExitStatus(*row.browserStatus);
    else
        ProgramTable::setPath(ExternalProgram::xdgOpen, QString());

    EXPECT_EQ(TestSupport::await(opening.opener.open(address)), row.outcome);

    const bool portalTookIt = row.portal == StandInPortal::Answer::requestHandle;
    if (portal) {
        ASSERT_EQ(portal->calls.size(), 1);
        EXPECT_EQ(portal->calls.constFirst().signature(), QStringLiteral("ssa{sv}"));
        EXPECT_EQ(portal->calls.constFirst().arguments().value(0).toString(), QString());
        EXPECT_EQ(portal->addresses(), QStringList{handedOver});
    }
    EXPECT_EQ(opening.browser.opened(), portalTookIt || !row.browserStatus ? QStringList() : QStringList{handedOver});
    const QStringList expected = row.outcome == Outcome::opened
        ? QStringList()
        : QStringList{QStringLiteral("Opening an address on https://sso.example.com failed: ") + QString::fromUtf8(row.failure)};
    EXPECT_EQ(printed, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Platform, DesktopUrlOpenerHandlers,
    testing::Values(HandlerCase{"PortalTakesIt", StandInPortal::Answer::requestHandle, 0, Outcome::opened, ""},
                    HandlerCase{"NoPortal", std::nullopt, 0, Outcome::opened, ""},
                    HandlerCase{"PortalRefuses", StandInPortal::Answer::refusal, 0, Outcome::opened, ""},
                    HandlerCase{"PortalSilent", StandInPortal::Answer::none, 0, Outcome::opened, ""},
                    HandlerCase{"NoPortalXdgOpenFails", std::nullopt, 4, Outcome::failed,
                                "the desktop portal answered org.freedesktop.DBus.Error.ServiceUnknown; xdg-open exited with status 4"},
                    HandlerCase{"PortalRefusesNoXdgOpen", StandInPortal::Answer::refusal, std::nullopt, Outcome::failed,
                                "the desktop portal answered org.freedesktop.portal.Error.NotAllowed; no xdg-open to run"},
                    HandlerCase{"PortalSilentXdgOpenFails", StandInPortal::Answer::none, 3, Outcome::failed,
                                "the desktop portal answered org.freedesktop.DBus.Error.NoReply; xdg-open exited with status 3"}),
    TestSupport::RowName());

// xdg-open runs a browser that was not running in the foreground until the user closes it: the
// address is on screen, and ending xdg-open would end the browser.
TEST(DesktopUrlOpener, AnXdgOpenStillRunningAfterTheWaitHasOpenedTheAddressAndKeepsRunning)
{
    DesktopOpening opening({10s, 100ms});
    opening.browser.linger();

    EXPECT_EQ(TestSupport::await(opening.opener.open(address)), Outcome::opened);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return opening.browser.opened() == QStringList{handedOver}; }));
    EXPECT_TRUE(printed.isEmpty()) << printed.join(u'\n').toStdString();
    EXPECT_FALSE(opening.browser.ended());
    opening.browser.release();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return opening.browser.ended(); }));
}

TEST(DesktopUrlOpener, WithoutASessionBusXdgOpenStillOpens)
{
    DesktopOpening opening;
    DesktopUrlOpener unconnected(QDBusConnection(QStringLiteral("no such connection")));

    EXPECT_EQ(TestSupport::await(unconnected.open(address)), Outcome::opened);
    EXPECT_EQ(opening.browser.opened(), QStringList{handedOver});
}

} // namespace
