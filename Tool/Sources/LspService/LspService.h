#pragma once

#include "InitializeRequest.h"
#include "LspServiceOptions.h"
#include "LspServiceProtpcol.h"
#include "SetRuntimeEndpointResponse.h"
#include "LanguageServer/Latch.h"
#include "LanguageServer/OxProcessChannel.h"
#include "LanguageServer/OxServerConnection.h"
#include "LanguageServer/RequestHandle.h"

#include <Utils/OneRunAtATime.h>

#include <QTimer>
#include <QtGlobal>

#include <memory>
#include <optional>

// The agent controller: starts the agent executable of the bundle, carries the product's
// requests and document reports to it, and keeps it alive. A health check re-creates an agent
// that has ended, or whose link has ended, and tells the new one what the old one had been told:
// the initialize arguments, the sign-in and the open documents.
//
// It lives on the event loop's thread, which serialises every access to its state; its timer is
// a QTimer there. Owners hold it by shared_ptr, and each operation holds it while it runs.
// Releasing the last owner stops the health check and the agent.
class LspService : public LspServiceProtpcol, public std::enable_shared_from_this<LspService>
{
public:
    // The process-wide controller, made and started on first use and never released. When the
    // agent cannot be started it logs "Lsp server create failed and exit.", writes
    // "Error creating data channel: " and the error to standard error and ends the process with
    // a failure status. Operations called before the start has completed wait for it.
    static LspService &shared();

    // Starts a controller: its agent (nothing is sent to it) and its health check. Throws
    // LspServiceError (agentExecutableMissing) or the link's error when the agent cannot start.
    static QCoro::Task<std::shared_ptr<LspService>> create(LspServiceOptions options = {});

    ~LspService() override;
    LspService(const LspService &) = delete;
    LspService &operator=(const LspService &) = delete;

    QCoro::Task<PkceOauthResponse> pkceOauth(PkceOauthRequest request) override;
    // Once the agent has answered without error, the stored sign-in is forgotten, so that a new
    // agent is not signed in again.
    QCoro::Task<LogoutResponse> logout() override;
    QCoro::Task<SetRuntimeEndpointResponse> setRuntimeEndpoint(QString endpoint);
    QCoro::Task<InitializeResult> initialize(std::vector<WorkspaceFolder> workspaceFolders, QString pluginVersion) override;
    void setUpdateCallback(UpdateCallback callback) override;
    QCoro::Task<CheckUpdateOuterResponse> checkUpdate(bool rejectOnError) override;
    QCoro::Task<DeviceCodeResponse> getDeviceCode(bool force) override;
    QCoro::Task<AuthTokenResponse> getDeviceToken(AuthTokenRequest request) override;
    QCoro::Task<AuthResponse> authenticate(AuthRequest request) override;
    // Cancels the previous completion request first; the request's own id is kept for the next.
    QCoro::Task<CompletionsResponse> getCompletions(CompletionRequest request) override;
    QCoro::Task<void> acceptCompletion(QUrl fileURL, CompletionsResponse::Completion suggestion) override;
    QCoro::Task<void> didOpen(QUrl fileURL, QString text) override;
    // Each change takes the next document version, one counter for all documents.
    QCoro::Task<void> didChange(QUrl fileURL, QString text, CursorRange range) override;
    QCoro::Task<void> didClose(QUrl fileURL) override;
    // Cancels the latest completion request, by the id it took; logs a failure.
    QCoro::Task<void> cancelRequest() override;

    // (Re)starts the health check: the first check one period from now, then every period.
    void lspHealthLoop();
    // Stops the health check, then ends the agent and waits for its exit.
    QCoro::Task<void> stopLsp() override;
    // Stops the agent and starts a new one, told about the open documents; the health check
    // runs again afterwards, also when the new agent could not be started.
    QCoro::Task<void> reOpenLsp() override;

private:
    // Defined with the tests, which reach the agent's process and connection through it.
    friend struct LspServiceTestAccess;

    explicit LspService(LspServiceOptions options);
    static std::shared_ptr<LspService> make(LspServiceOptions options);

    // Runs the agent executable with the provider's environment.
    QCoro::Task<AgentProcessChannel> createChannel() const;
    QCoro::Task<void> start();
    // Puts a new agent in place of the current one, with the update callback.
    void replaceAgent(AgentProcessChannel agent);
    // The connection to the agent, once start-up has made one.
    QCoro::Task<std::shared_ptr<OxServerConnection>> connection();

    bool isHealthy() const;
    QCoro::Task<void> checkHealth();
    QCoro::Task<void> recreateAgent();
    // Re-sends what the old agent had been told; the documents once initialize has its answer.
    QCoro::Task<void> restoreAgentState();
    // Tells the agent of every listed document that can be read; an unreadable one is logged
    // and skipped. Throws when a report fails.
    QCoro::Task<void> reportOpenDocuments();

    template<typename Result>
    QCoro::Task<Result> send(ClientRequest request);
    QCoro::Task<void> notify(nlohmann::json params, QString method);

    LspServiceOptions options_;
    std::shared_ptr<OxServerConnection> server_;
    std::shared_ptr<ProcessChannel> process_;
    std::optional<InitializeRequest> initializeRequest_;
    std::optional<PkceOauthRequest> pkceOauthRequest_;
    std::optional<AuthRequest> authRequest_;
    QTimer timer_;
    // One re-creation at a time: a tick during a slow one would start a second agent.
    OneRunAtATime healthChecks_;
    qint64 lastRequestId_ = 1;
    // The latest completion request, to cancel exactly it on exactly its agent.
    std::optional<RequestHandle> lastCompletion_;
    UpdateCallback updateCallback_;
    qint64 version_ = 1;
    Latch<bool> started_;
};
