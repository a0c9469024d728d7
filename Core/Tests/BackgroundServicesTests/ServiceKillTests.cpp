#include "RunningServices.h"

#include <csignal>

namespace {

using namespace TestSupport;

QCoro::Task<bool> ends(QCoro::Task<void> call)
{
    try {
        co_await std::move(call);
    } catch (const std::exception &) {
    }
    co_return true;
}

template<typename T>
QCoro::Task<void> dropResult(QCoro::Task<T> call)
{
    co_await std::move(call);
}

// The extension service killed fifty times while calls wait on it: every call ends, with its
// reply or an error, the next calls get a new service through the bridge, and no agent is left
// behind by a killed service.
TEST(ServiceKills, EveryCallEndsAndNoAgentIsLeftBehind)
{
    RunningServices services(QStringLiteral("external-link-v2"),
                             RunningServices::Json{{"methods", {{"ferrowin/oauth-device-code", {{"delayMs", 1000}}}}}});
    EditorContent content;
    content.lines = {QStringLiteral("let x = \n")};
    content.content = content.lines.join(QString());
    content.cursorPosition = Position{0, 8};
    for (int round = 0; round < 50; ++round) {
        // A call that reaches the agent, so the service has started it before the kill.
        await(services.client->getXPCServiceVersion());
        const qint64 service = services.serviceProcess();
        ASSERT_NE(service, 0) << "round " << round;
        std::vector<QCoro::Task<bool>> calls;
        // Answered by the agent only after the kill.
        calls.push_back(ends(dropResult(services.client->getDeviceCode())));
        calls.push_back(ends(dropResult(services.client->getSuggestedCode(content))));
        calls.push_back(ends(dropResult(services.client->getAccount())));
        ASSERT_TRUE(services.agent.waitForReceived("ferrowin/oauth-device-code", size_t(round) + 1)) << "round " << round;
        ::kill(pid_t(service), SIGKILL);
        for (QCoro::Task<bool> &call : calls)
            EXPECT_TRUE(await(std::move(call))) << "round " << round;
        ASSERT_TRUE(waitUntil([&] { return services.serviceProcess() == 0; }));
        takeInBusEvents();
    }
    EXPECT_TRUE(waitUntil([&] { return services.product.runningProcesses(QStringLiteral("Resources")).isEmpty(); }));
}

} // namespace
