/*
 * Drives DeviceCodeView against the fake extension service, from the request for a device code to
 * the login, the toast and the closing of the sheet. The answers are scripted before the view asks
 * for them. The view's callbacks write to the fixture's shown, logins and toasts, where the tests
 * read the outcome. A test either awaits signIn to its end, or calls appear and polls while the
 * sign-in is under way.
 */
#include "HostAppFixture.h"

#include <HostApp/DeviceCodeView.h>

#include <Support/RecordingUrlOpener.h>

#include <QClipboard>
#include <QGuiApplication>

namespace {

using TestSupport::await;
using TestSupport::waitUntil;

class DeviceCodeSheet : public HostAppTest
{
protected:

    // Only stores the answer to the first request; it takes effect once a test hands codeBehaviour
    // to scriptService.
    void codeReply(const std::string &userCode, const std::string &address)
    {
        codeBehaviour = {{"reply", {"device-1", userCode, address, 1700000000000, 5000}}};
    }

    // Begins as an open sheet: shown is set to true here, and the view's first callback turns it
    // to false when the view wants to be closed. The callbacks capture the fixture, so a view must
    // not outlive the test that made it.
    std::unique_ptr<DeviceCodeView> makeSheet()
    {
        shown = true;
        return std::make_unique<DeviceCodeView>([this] { shown = false; },
                                                [this](const QString &name, const QString &token) { logins.emplace_back(name, token); },
                                                toastRecorder());
    }

    // Takes the addresses the view wants opened and keeps them in its handed list; with succeed
    // set to false the opening fails.
    TestSupport::SharedRecordingUrlOpener opener;
    Json codeBehaviour;
    bool shown = false;
    std::vector<std::pair<QString, QString>> logins;
};

TEST_F(DeviceCodeSheet, AnEmptyUserCodeClosesTheSheetWithoutAskingForTheToken)
{
    codeReply("", "https://login.example.test/device");
    scriptService({{"getDeviceCodeWithReply", codeBehaviour}});
    auto sheet = makeSheet();
    await(sheet->signIn());
    EXPECT_FALSE(shown);
    EXPECT_EQ(toasts, std::vector<Toast>{Toast("登录失败：请检查网络情况", ToastType::error)});
    // Without a user code the sign-in ends after the first request.
    EXPECT_EQ(callsOf("getAuthTokenWithDeviceCode"), 0u);
}

TEST_F(DeviceCodeSheet, AnEmptyAddressStillShowsTheCodeAndAsksForTheToken)
{
    codeReply("ABCD-1234", "");
    scriptService({{"getDeviceCodeWithReply", codeBehaviour}, {"getAuthTokenWithDeviceCode", {{"reply", {"ada", "token-1"}}}}});
    auto sheet = makeSheet();
    await(sheet->signIn());
    EXPECT_EQ(sheet->userCode(), "ABCD-1234");
    EXPECT_EQ(sheet->verificationUri(), "");
    const auto calls = service.receivedCalls("getAuthTokenWithDeviceCode");
    ASSERT_EQ(calls.size(), 1u);
    // The token request repeats the first reply except for its address, which is why an empty
    // address does not stop the sign-in.
    EXPECT_EQ(calls[0]["arguments"], Json::array({"device-1", "ABCD-1234", 1700000000000, 5000}));
    EXPECT_FALSE(shown);
    EXPECT_EQ(logins, (std::vector<std::pair<QString, QString>>{{"ada", "token-1"}}));
}

TEST_F(DeviceCodeSheet, ClosedDuringTheWaitASuccessStillReachesTheCreatorOnce)
{
    codeReply("ABCD-1234", "https://login.example.test/device");
    // The delay of 300 ms keeps the token request open long enough for the sheet to be closed in
    // the meantime.
    scriptService({{"getDeviceCodeWithReply", codeBehaviour}, {"getAuthTokenWithDeviceCode", {{"delayMs", 300}, {"reply", {"ada", "token-1"}}}}});
    auto sheet = makeSheet();
    sheet->appear();
    // Closing before the service has received the request would test a different case: a sheet
    // closed before the wait began.
    ASSERT_TRUE(service.waitForReceived("getAuthTokenWithDeviceCode"));
    sheet->close();
    EXPECT_FALSE(shown);
    // Set back to true so that the next false can come only from the login's own request to close,
    // not from the close() above.
    shown = true;
    ASSERT_TRUE(waitUntil([&] { return !logins.empty(); }));
    EXPECT_FALSE(shown);
    EXPECT_EQ(logins.size(), 1u);
    EXPECT_TRUE(toasts.empty());
}

TEST_F(DeviceCodeSheet, CopyAndGoCopiesTheCodeAndOpensOnlyAValidAddress)
{
    struct AddressCase
    {
        std::string address;
        bool opened;
    };
    // The second address opens a bracketed IPv6 host and never closes it, so QUrl finds it
    // invalid, as it does the empty one.
    for (const AddressCase &address : {AddressCase{"https://login.example.test/device", true}, AddressCase{"http://[bad", false},
                                       AddressCase{"", false}}) {
        codeReply("WXYZ-0001", address.address);
        // An unanswered token request keeps the sign-in from finishing, which would close the
        // sheet while copyAndGo is being tried.
        scriptService({{"getDeviceCodeWithReply", codeBehaviour}, {"getAuthTokenWithDeviceCode", {{"noAnswer", true}}}});
        auto sheet = makeSheet();
        sheet->appear();
        ASSERT_TRUE(waitUntil([&] { return sheet->userCode() == "WXYZ-0001"; }));
        // Each round copies the same code, so without clearing, the text of the round before would
        // satisfy the check. The same goes for the one address that the first round hands over.
        QGuiApplication::clipboard()->clear();
        opener->handed.clear();
        sheet->copyAndGo();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "WXYZ-0001");
        EXPECT_EQ(opener->handed.size(), address.opened ? 1 : 0) << address.address;
    }
}

// The code is on the clipboard either way; the user learns to go to the address by hand.
TEST_F(DeviceCodeSheet, CopyAndGoSaysSoWhenTheAddressCouldNotBeOpened)
{
    codeReply("WXYZ-0001", "https://login.example.test/device");
    scriptService({{"getDeviceCodeWithReply", codeBehaviour}, {"getAuthTokenWithDeviceCode", {{"noAnswer", true}}}});
    auto sheet = makeSheet();
    sheet->appear();
    ASSERT_TRUE(waitUntil([&] { return sheet->userCode() == "WXYZ-0001"; }));
    // The address itself is valid and still reaches the opener, as the check of handed shows; only
    // the opening fails.
    opener->succeed = false;

    sheet->copyAndGo();

    ASSERT_TRUE(waitUntil([&] { return !toasts.empty(); }));
    EXPECT_EQ(toasts, std::vector<Toast>{Toast("无法打开浏览器：设备码已复制，请手动打开认证地址", ToastType::error)});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "WXYZ-0001");
    EXPECT_EQ(opener->handed, QList<QUrl>{QUrl("https://login.example.test/device")});
    // A failed opening leaves the sheet up, with the code still on it and the token request still
    // waiting.
    EXPECT_TRUE(shown);
}

TEST_F(DeviceCodeSheet, AnEmptyNameOrTokenClosesTheSheetWithAnErrorToast)
{
    // One half of the pair is missing in each round: first the name, then the token.
    for (const Json &token : {Json::array({"", "token-1"}), Json::array({"ada", ""})}) {
        codeReply("ABCD-1234", "https://login.example.test/device");
        scriptService({{"getDeviceCodeWithReply", codeBehaviour}, {"getAuthTokenWithDeviceCode", {{"reply", token}}}});
        // The toasts are counted per round, while logins is left alone and has to stay empty
        // through both.
        toasts.clear();
        auto sheet = makeSheet();
        await(sheet->signIn());
        EXPECT_FALSE(shown);
        ASSERT_EQ(toasts.size(), 1u);
        EXPECT_TRUE(toasts[0].first.startsWith("登录失败：")) << toasts[0].first.toStdString();
        EXPECT_TRUE(logins.empty());
    }
}

// The toast shows a line or two of the failure; the log keeps it whole.
TEST_F(DeviceCodeSheet, FailuresCloseTheSheetBeforeTheirToastAndAreLogged)
{
    scriptService({{"getDeviceCodeWithReply", errorReply("offline")}});
    // makeSheet also sets shown to true. Without that, the order checked below would not show, as
    // shown would be false at the toast in any case.
    auto sheet = makeSheet();
    std::vector<bool> shownAtToast;
    // A view of its own, because its toast callback has to note whether the sheet was still open.
    // A single false in shownAtToast means that the closing came first.
    DeviceCodeView recorded([this] { shown = false; }, [](const QString &, const QString &) {},
                            [&](const QString &text, ToastType type) {
                                shownAtToast.push_back(shown);
                                toasts.emplace_back(text, type);
                            });
    log->clear();
    await(recorded.signIn());
    EXPECT_EQ(shownAtToast, std::vector<bool>{false});
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_TRUE(toasts[0].first.startsWith("登录失败：") && toasts[0].first.contains("offline")) << toasts[0].first.toStdString();
    EXPECT_EQ(log->messagesContaining(toasts[0].first).size(), 1);
}

} // namespace
