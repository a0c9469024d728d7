/*
 * Checks that the link's objects turn down calls from a thread other than their own, and that the
 * refused calls leave no trace. A table pairs a name with a function that makes one call and gives
 * back the kind of usage error it met; each entry is run on a plain thread and must report
 * wrongThread. The same link is then used from its own thread. The entries capture the objects by
 * reference, so these are built first, on the test's thread, and must outlive the loop.
 */
#include "AgentConnectionFixture.h"

#include <LspService/LanguageServer/ChildInputPipe.h>
#include <LspService/LanguageServer/ChildOutputPipe.h>
#include <LspService/LanguageServer/FramedDataChannel.h>
#include <LspService/LanguageServer/LinkUsageError.h>
#include <Support/AgentLinkSupport/InMemoryChannelPair.h>
#include <Support/AgentLinkSupport/LinkUsageChecks.h>
#include <Support/AgentLinkSupport/OxJSONRPCSessionTestAccess.h>

#include <functional>
#include <optional>

using TestSupport::usageErrorOf;
using AgentLinkThreads = AgentConnectionFixture;

TEST_F(AgentLinkThreads, TheLinksObjectsRefuseCallsFromAnotherThreadAndGoOnServingTheirOwn)
{
    startAgent(Json::object());
    // The session and the process channel are fetched here, on the owning thread, so that an entry
    // makes just the one call it is named for.
    const std::shared_ptr<OxJSONRPCSession> session = connection->session();
    const std::shared_ptr<ProcessChannel> agentProcess = process.process;
    TestSupport::InMemoryChannelPair bytes;
    // This channel runs over bytes in memory, so its own check is tried apart from the agent's
    // link.
    const std::shared_ptr<FramedDataChannel> framed = FramedDataChannel::create(bytes.channel());
    // The callbacks of both pipes do nothing, because the calls are to be refused before there is
    // anything to report.
    ChildInputPipe input([](qint64) {}, [](const QString &) {});
    ChildOutputPipe output([](QByteArray) {}, [] {});
    const ClientRequest request = ClientRequest::custom(QStringLiteral("ferrowin/check_update"), nlohmann::json::object());

    // Entries whose call makes a task hand it to usageErrorOf, while the results of plain getters
    // are cast to void, as only the refusal counts.
    const struct
    {
        const char *name;
        // An empty optional never equals wrongThread, so a call that goes through without a usage
        // error fails its row.
        std::function<std::optional<LinkUsageError::Kind>()> call;
    } calls[] = {
        {"OxServerConnection::sendRequest", [&] { return usageErrorOf([&] { return connection->sendRequest<nlohmann::json>(request); }); }},
        {"OxServerConnection::sendNotification", [&] { return usageErrorOf([&] { return connection->sendNotification(ClientNotification::initialized()); }); }},
        {"OxServerConnection::takeEventSequence", [&] { return usageErrorOf([&] { connection->takeEventSequence(); }); }},
        {"OxServerConnection::setUpdateCallback", [&] { return usageErrorOf([&] { connection->setUpdateCallback({}); }); }},
        {"OxServerConnection::version", [&] { return usageErrorOf([&] { (void)connection->version(); }); }},
        {"OxServerConnection::distUrl", [&] { return usageErrorOf([&] { (void)connection->distUrl(); }); }},
        {"OxServerConnection::currentRequestId", [&] { return usageErrorOf([&] { (void)connection->currentRequestId(); }); }},
        {"OxJSONRPCSession::sendDataRequest", [&] { return usageErrorOf([&] { return session->sendDataRequest(nlohmann::json::object(), QStringLiteral("m")); }); }},
        {"OxJSONRPCSession::sendDataRequest with a responder",
         [&] { return usageErrorOf([&] { session->sendDataRequest(nlohmann::json::object(), QStringLiteral("m"), [](ResponderOutcome) {}); }); }},
        {"OxJSONRPCSession::sendNotification", [&] { return usageErrorOf([&] { return session->sendNotification(QStringLiteral("m")); }); }},
        {"OxJSONRPCSession::eventSequence", [&] { return usageErrorOf([&] { (void)session->eventSequence(); }); }},
        {"OxJSONRPCSession::channelClosed", [&] { return usageErrorOf([&] { (void)session->channelClosed(); }); }},
        {"FramedDataChannel::write", [&] { return usageErrorOf([&] { return framed->write("{}"); }); }},
        {"FramedDataChannel::incoming", [&] { return usageErrorOf([&] { (void)framed->incoming(); }); }},
        {"ProcessChannel::write", [&] { return usageErrorOf([&] { return agentProcess->write("x"); }); }},
        {"ProcessChannel::incoming", [&] { return usageErrorOf([&] { (void)agentProcess->incoming(); }); }},
        {"ProcessChannel::isRunning", [&] { return usageErrorOf([&] { (void)agentProcess->isRunning(); }); }},
        {"ProcessChannel::processId", [&] { return usageErrorOf([&] { (void)agentProcess->processId(); }); }},
        {"ProcessChannel::terminate", [&] { return usageErrorOf([&] { agentProcess->terminate(); }); }},
        {"ProcessChannel::kill", [&] { return usageErrorOf([&] { agentProcess->kill(); }); }},
        {"ChildInputPipe::write", [&] { return usageErrorOf([&] { input.write("x", {}); }); }},
        {"ChildInputPipe::close", [&] { return usageErrorOf([&] { input.close(); }); }},
        {"ChildOutputPipe::closeChildEnd", [&] { return usageErrorOf([&] { output.closeChildEnd(); }); }},
        {"ChildOutputPipe::readRemainingAndClose", [&] { return usageErrorOf([&] { output.readRemainingAndClose(); }); }},
    };
    for (const auto &entry : calls) {
        SCOPED_TRACE(entry.name);
        // Declared inside the loop so that it starts empty; an earlier row's wrongThread cannot
        // pass for this one's.
        std::optional<LinkUsageError::Kind> refused;
        // The other thread only fills in `refused`; the expectation stays on the test's thread and
        // reads it after runOnPlainThread has returned.
        TestSupport::runOnPlainThread([&] { refused = entry.call(); });
        EXPECT_EQ(refused, LinkUsageError::Kind::wrongThread);
    }

    // Nothing of it reached the agent or the link's state.
    EXPECT_EQ(OxJSONRPCSessionTestAccess::waitingRequestKeys(*session), QStringList());
    // The table includes terminate() and kill(), so an agent that still runs shows that neither
    // took effect.
    EXPECT_TRUE(agentProcess->isRunning());
    // Sent from the owning thread, this must work as usual. Its answer also means that the agent
    // has read its input up to here, including anything that slipped through earlier.
    EXPECT_NO_THROW(TestSupport::await(connection->sendRequest<nlohmann::json>(request)));
    // The one message is the request just awaited; a request or notification let through from the
    // table would make it 2 or more. is_object() is asked first so that entries of another shape
    // are passed over.
    EXPECT_EQ(received([](const Json &message) { return message.is_object() && message.contains("method"); }).size(), 1u);
}
