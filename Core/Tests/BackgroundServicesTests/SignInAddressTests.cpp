#include "ActivationBus.h"
#include "RunningServices.h"

#include <Support/NamedRow.h>
#include <Support/StandInPortal.h>

#include <QFile>
#include <QTemporaryDir>

#include <optional>

// How the extension service shows a sign-in address to the user: through the desktop portal, else
// through xdg-open (the stand-in browser first on the service's PATH), on a bus of the test's own
// where no portal runs unless the test starts one.

namespace {

using namespace TestSupport;
using Json = RunningServices::Json;

const QString cannotOpen = QStringLiteral("登录失败：无法打开浏览器");

QString signInAddress(const QString &state)
{
    return QStringLiteral("https://sso.example.com/authorize?state=") + state;
}

// The sign-in server hands out the states in turn, the last one for ever after, and has no token
// yet for any of them.
void serveStates(LoopbackHttpServer &server, QStringList states)
{
    server.on("POST", QStringLiteral("/plugin/auth/state"), [states, next = 0](const RecordedRequest &) mutable {
        const QString state = states.value(std::min<int>(next++, states.size() - 1));
        return CannedReply::json(Json{{"code", 0}, {"msg", "ok"}, {"data", {{"state", state.toStdString()}, {"authUrl", signInAddress(state).toStdString()}}}}
                                     .dump()
                                     .c_str());
    });
    server.on("GET", QStringLiteral("/plugin/auth/token"), CannedReply::json(Json{{"code", 0}, {"msg", "ok"}, {"data", Json::object()}}.dump().c_str()));
}

struct OpeningCase
{
    const char *name;
    std::optional<StandInPortal::Answer> portal;
    int browserStatus;
    bool portalTakesIt;
    bool opened;
};

using TestSupport::PrintTo;

class SignInAddress : public testing::TestWithParam<OpeningCase>
{
};

// The browser's own output and the address stay out of the service's standard error, which a
// bus-activated service writes to the journal.
TEST_P(SignInAddress, OpensThroughThePortalElseXdgOpenAndTheReplySaysWhetherItDid)
{
    const OpeningCase &row = GetParam();
    const QTemporaryDir scratch;
    const QString errorFile = scratch.filePath(QStringLiteral("stderr"));
    ActivationBus bus;
    std::optional<StandInPortal> portal;
    if (row.portal)
        portal.emplace(bus.address(), *row.portal);
    RunningServices services(QStringLiteral("external-link-v2"), Json::object(), errorFile);
    services.browser.setExitStatus(row.browserStatus);
    serveStates(services.server, {QStringLiteral("st-hidden-4711")});

    const XPCExtensionService::LoginResult result = await(services.client->login());

    const QString address = signInAddress(QStringLiteral("st-hidden-4711"));
    if (portal) {
        EXPECT_EQ(portal->addresses(), QStringList{address});
    }
    EXPECT_EQ(services.browser.opened(), row.portalTakesIt ? QStringList() : QStringList{address});
    EXPECT_EQ(result.success, row.opened);
    EXPECT_EQ(result.message, row.opened ? std::nullopt : std::optional<QString>(cannotOpen));

    QFile standardError(errorFile);
    ASSERT_TRUE(standardError.open(QIODevice::ReadOnly));
    const QByteArray written = standardError.readAll();
    if (row.opened) {
        EXPECT_EQ(written.toStdString(), "");
    } else {
        EXPECT_FALSE(written.contains("st-hidden-4711")) << written.toStdString();
        EXPECT_FALSE(written.contains("stand-in browser")) << written.toStdString();
        EXPECT_TRUE(written.contains("Opening an address on https://sso.example.com failed")) << written.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    ExtensionServiceCalls, SignInAddress,
    testing::Values(OpeningCase{"PortalTakesIt", StandInPortal::Answer::requestHandle, 0, true, true},
                    OpeningCase{"NoPortal", std::nullopt, 0, false, true},
                    OpeningCase{"PortalRefuses", StandInPortal::Answer::refusal, 0, false, true},
                    OpeningCase{"NeitherOpens", std::nullopt, 4, false, false}),
    TestSupport::RowName());

// A sign-in whose address could not be shown cannot be finished by the user: nothing polls for it.
// The next sign-in's first poll comes after where the failed one's would have been.
TEST(ExtensionServiceCalls, ASignInWhoseAddressCouldNotBeOpenedLeavesNothingPolling)
{
    ActivationBus bus;
    RunningServices services;
    serveStates(services.server, {QStringLiteral("st-unseen"), QStringLiteral("st-shown")});

    services.browser.setExitStatus(4);
    const XPCExtensionService::LoginResult failed = await(services.client->login());
    EXPECT_FALSE(failed.success);
    EXPECT_EQ(failed.message, cannotOpen);

    services.browser.setExitStatus(0);
    EXPECT_TRUE(await(services.client->login()).success);
    const auto polledStates = [&] {
        QStringList states;
        for (const RecordedRequest &request : services.server.requestsTo(QStringLiteral("/plugin/auth/token")))
            states.append(request.query().queryItemValue(QStringLiteral("state")));
        return states;
    };
    ASSERT_TRUE(waitUntil([&] { return polledStates().contains(QStringLiteral("st-shown")); }));
    EXPECT_FALSE(polledStates().contains(QStringLiteral("st-unseen")));
    EXPECT_EQ(services.browser.opened(), (QStringList{signInAddress(QStringLiteral("st-unseen")), signInAddress(QStringLiteral("st-shown"))}));
}

} // namespace
