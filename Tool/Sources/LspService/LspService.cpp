/*
 * Drives one agent process and the connection to it, and replaces both together when either has
 * ended. Operations build a request or notification, obtain the current connection, waiting for
 * start-up if there is none yet, and send through it. The initialize arguments and the latest
 * sign-in are also stored, and the health check replays them to a new agent. Coroutines that use
 * members after a suspension first take a shared pointer to the object, so it has to be owned by
 * one from the start.
 */
#include "LspService.h"

#include "AcceptCompletionRequest.h"
#include "AgentRequestBuilders.h"
#include "DeviceCodeRequest.h"
#include "DocumentText.h"
#include "DocumentUri.h"
#include "LspServiceError.h"
#include "LanguageServer/CancelParams.h"
#include "LanguageServer/ClientNotification.h"
#include "LanguageServer/DidChangeTextDocumentParams.h"
#include "LanguageServer/DidCloseTextDocumentParams.h"
#include "LanguageServer/DidOpenTextDocumentParams.h"
#include "LanguageServer/HeldLogLine.h"
#include "LanguageServer/InitializeParams.h"
#include "OxAcceptCompletion.h"
#include "OxAgentRequest.h"

#include <Logger/Logger.h>
#include <SuggestionBasic/CodeLanguage.h>
#include <SuggestionBasic/Graphemes.h>
#include <Utils/DetachedTask.h>
#include <Utils/ErrorDescription.h>

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

InitializeParams initializeParams(std::vector<WorkspaceFolder> workspaceFolders, const QString &pluginVersion)
{
    InitializeParams params;
    params.processId = QCoreApplication::applicationPid();
    params.clientInfo = ClientInfo{QStringLiteral("Xcode"), std::nullopt};
    params.initializationOptions = nlohmann::json{{"pluginVersion", pluginVersion}};
    params.capabilities.workspace = WorkspaceClientCapabilities{false, true};
    // Must come before the folders are moved out below. An empty list gives true, a list with one
    // folder gives false.
    params.capabilities.experimental = nlohmann::json{{"virtualFileSystem", workspaceFolders.empty()}};
    params.workspaceFolders = std::move(workspaceFolders);
    return params;
}

// Runs the shared controller's start; a failure ends the process, since the product cannot work
// without its agent.
QCoro::Task<void> startOrExit(QCoro::Task<void> start)
{
    try {
        co_await std::move(start);
    } catch (...) {
        Logger::service().error(QStringLiteral("Lsp server create failed and exit."));
        std::fprintf(stderr, "Error creating data channel: %s\n", qPrintable(errorDescription(std::current_exception())));
        std::fflush(stderr);
        std::exit(EXIT_FAILURE);
    }
}

} // namespace

LspService::LspService(LspServiceOptions options) : options_(std::move(options))
{
    // Only the period is set here. The ticks begin with lspHealthLoop(), once the first agent is
    // in place.
    timer_.setInterval(options_.healthCheckPeriod);
}

LspService::~LspService() = default;

std::shared_ptr<LspService> LspService::make(LspServiceOptions options)
{
    // The constructor is private, so make_shared cannot call it. The shared pointer has to exist
    // before any method uses shared_from_this().
    std::shared_ptr<LspService> service(new LspService(std::move(options)));
    // Each tick holds the controller while its check runs, never between ticks.
    QObject::connect(&service->timer_, &QTimer::timeout, &service->timer_, [controller = std::weak_ptr<LspService>(service)] {
        // The timer is a member, so a strong pointer held by its connection would form a cycle and
        // the controller would not be destroyed when its owners let go.
        if (const std::shared_ptr<LspService> service = controller.lock())
            service->healthChecks_.start([service] { return service->checkHealth(); });
    });
    return service;
}

LspService &LspService::shared()
{
    // Never released: the agent and its health check live as long as the process.
    static const std::shared_ptr<LspService> *const instance = [] {
        // The holder lives on the heap and is not deleted, so static destruction at exit does not
        // run the controller's destructor. The start is detached: callers get the reference before
        // there is an agent, and their operations wait in connection().
        const auto *holder = new std::shared_ptr<LspService>(make(LspServiceOptions()));
        startDetached(startOrExit((*holder)->start()));
        return holder;
    }();
    return **instance;
}

QCoro::Task<std::shared_ptr<LspService>> LspService::create(LspServiceOptions options)
{
    std::shared_ptr<LspService> service = make(std::move(options));
    co_await service->start();
    co_return service;
}

QCoro::Task<void> LspService::start()
{
    const std::shared_ptr<LspService> self = shared_from_this();
    // The agent has to be in place before the latch opens, because connection() reads server_
    // right after its wait. If createChannel() throws, the latch stays shut and the health check
    // does not begin.
    replaceAgent(co_await createChannel());
    started_.open(true);
    lspHealthLoop();
}

QCoro::Task<AgentProcessChannel> LspService::createChannel() const
{
    LaunchParameters parameters{options_.location.executablePath(), {}, std::nullopt, std::nullopt};
    // The callable is copied into this coroutine's frame, so that whatever it captured lives until
    // the environment has been delivered.
    const LspServiceOptions::EnvironmentProvider environment = options_.environment;
    parameters.environment = co_await environment();
    co_return co_await oxProcessChannel(std::move(parameters), {});
}

void LspService::replaceAgent(AgentProcessChannel agent)
{
    // Process and connection change in one step without a suspension, so no other operation on
    // this thread sees the new one beside the old. An operation that already holds the old
    // connection goes on with that one.
    process_ = std::move(agent.process);
    server_ = OxServerConnection::create(std::move(agent.channel));
    if (updateCallback_)
        server_->setUpdateCallback(updateCallback_);
}

QCoro::Task<std::shared_ptr<OxServerConnection>> LspService::connection()
{
    const std::shared_ptr<LspService> self = shared_from_this();
    // Only the time before the first agent needs the wait. Afterwards server_ is replaced but not
    // cleared, so a call made during a re-creation gets the old connection.
    if (!server_)
        co_await started_.wait();
    // A copy: GCC 12 moves a data member that co_return names out of the object.
    std::shared_ptr<OxServerConnection> server = server_;
    co_return server;
}

template<typename Result>
QCoro::Task<Result> LspService::send(ClientRequest request)
{
    // The local pointer keeps this connection alive until the answer has come, even if
    // replaceAgent() puts another in its place meanwhile. The request is a by-value parameter, so
    // it too outlives the wait for start-up.
    const std::shared_ptr<OxServerConnection> server = co_await connection();
    co_return co_await server->sendRequest<Result>(request);
}

QCoro::Task<void> LspService::notify(nlohmann::json params, QString method)
{
    const std::shared_ptr<OxServerConnection> server = co_await connection();
    co_await server->sendNotification(std::move(params), std::move(method));
}

QCoro::Task<PkceOauthResponse> LspService::pkceOauth(PkceOauthRequest request)
{
    // Stored before anything is sent, so a new agent gets this sign-in even if the present call
    // fails. Storing one kind of sign-in clears the other, here and in authenticate(), which
    // leaves the latest one to replay.
    pkceOauthRequest_ = request;
    authRequest_.reset();
    return send<PkceOauthResponse>(OxPkceOauth{std::move(request)}.request());
}

QCoro::Task<LogoutResponse> LspService::logout()
{
    const std::shared_ptr<LspService> self = shared_from_this();
    LogoutResponse response = co_await send<LogoutResponse>(OxLogout{LogoutRequest{}}.request());
    authRequest_.reset();
    pkceOauthRequest_.reset();
    co_return response;
}

QCoro::Task<SetRuntimeEndpointResponse> LspService::setRuntimeEndpoint(QString endpoint)
{
    return send<SetRuntimeEndpointResponse>(OxSetRuntimeEndpoint{SetRuntimeEndpointRequest{std::move(endpoint)}}.request());
}

QCoro::Task<InitializeResult> LspService::initialize(std::vector<WorkspaceFolder> workspaceFolders, QString pluginVersion)
{
    const std::shared_ptr<LspService> self = shared_from_this();
    // Stored before the first wait, so the health check can replay it whatever becomes of this
    // call. The folders are copied here because the next statement moves them away.
    initializeRequest_ = InitializeRequest{workspaceFolders, pluginVersion};
    const ClientRequest request = ClientRequest::initialize(initializeParams(std::move(workspaceFolders), pluginVersion));
    const std::shared_ptr<OxServerConnection> server = co_await connection();
    InitializeResult result = co_await server->sendRequest<InitializeResult>(request);
    // Sent only after the agent has answered without error, and over the connection that carried
    // the request, so it cannot reach a different agent.
    co_await server->sendNotification(ClientNotification::initialized());
    co_return result;
}

void LspService::setUpdateCallback(UpdateCallback callback)
{
    // Stored as well as passed on: before start-up there is no connection to take it, and
    // replaceAgent() sets it on every later one.
    updateCallback_ = callback;
    if (server_)
        server_->setUpdateCallback(std::move(callback));
}

QCoro::Task<CheckUpdateOuterResponse> LspService::checkUpdate(bool rejectOnError)
{
    const std::shared_ptr<OxServerConnection> server = co_await connection();
    const CheckUpdateResponse response = co_await server->sendRequest<CheckUpdateResponse>(OxCheckUpdate{CheckUpdateRequest{rejectOnError}}.request());
    // Version and address are read once the answer is in, from the same connection that carried
    // the request.
    co_return CheckUpdateOuterResponse{response.result, server->version(), server->distUrl()};
}

QCoro::Task<DeviceCodeResponse> LspService::getDeviceCode(bool force)
{
    return send<DeviceCodeResponse>(oxDeviceCodeRequest(DeviceCodeRequest{force}));
}

QCoro::Task<AuthTokenResponse> LspService::getDeviceToken(AuthTokenRequest request)
{
    return send<AuthTokenResponse>(oxDeviceTokenRequest(request));
}

QCoro::Task<AuthResponse> LspService::authenticate(AuthRequest request)
{
    // The counterpart of pkceOauth(): this sign-in is now the one to replay.
    authRequest_ = request;
    pkceOauthRequest_.reset();
    return send<AuthResponse>(oxAuthenticationRequest(request));
}

QCoro::Task<CompletionsResponse> LspService::getCompletions(CompletionRequest request)
{
    const std::shared_ptr<LspService> self = shared_from_this();
    const ClientRequest completions = OxCompletions{std::move(request)}.request();
    // The line is made once the request is on its way; the request does not wait for the
    // cancellation's write either: both go to the agent in one write, the cancellation first.
    static const LogSite site = std::source_location::current();
    logWhenPassEnds([] { Logger::service().info(QStringLiteral("Lsp getCompletions"), site); });
    // A QCoro task begins to run when it is called, so the cancellation picks up the previous
    // request's handle before the new one overwrites it below. Calling this later would cancel the
    // new request instead.
    QCoro::Task<void> cancelled = cancelRequest();
    const std::shared_ptr<OxServerConnection> server = co_await connection();
    StartedRequest<CompletionsResponse> started = server->startRequest<CompletionsResponse>(completions);
    // Stored before the answer is awaited, so that a later call can cancel this request while it
    // is still open.
    lastCompletion_ = started.handle;
    lastRequestId_ = started.handle.id();
    // cancelRequest() catches and logs standard exceptions, so a cancellation that fails with one
    // does not fail the new completion.
    co_await std::move(cancelled);
    co_return co_await std::move(started.result);
}

QCoro::Task<void> LspService::acceptCompletion(QUrl fileURL, CompletionsResponse::Completion suggestion)
{
    const OxAcceptCompletion accepted{AcceptCompletionRequest{suggestion.id, suggestion.insertText, documentUri(fileURL), suggestion.range.start, suggestion.range.start}};
    return notify(accepted.params(), OxAcceptCompletion::method());
}

QCoro::Task<void> LspService::didOpen(QUrl fileURL, QString text)
{
    // An opened document is reported as version 0; the counter that didChange() uses is left
    // alone.
    const TextDocumentItem document{documentUri(fileURL), CodeLanguage::fromFileUrl(fileURL).rawValue(), 0, std::move(text)};
    return notify(DidOpenTextDocumentParams{document}, ClientNotification::methodOf(ClientNotification::Kind::didOpen));
}

QCoro::Task<void> LspService::didChange(QUrl fileURL, QString text, CursorRange range)
{
    // The counter starts at 1 and is raised before use: the first change is version 2, and the
    // next is version 3 even when it concerns another document.
    const qint64 version = ++version_;
    // Counted in a statement of its own, because the next one moves the text out.
    const qint64 length = Graphemes::count(text);
    const DidChangeTextDocumentParams params{{documentUri(fileURL), version}, {TextDocumentContentChangeEvent{range, length, std::move(text)}}};
    return notify(params, ClientNotification::methodOf(ClientNotification::Kind::didChange));
}

QCoro::Task<void> LspService::didClose(QUrl fileURL)
{
    return notify(DidCloseTextDocumentParams{{documentUri(fileURL)}}, ClientNotification::methodOf(ClientNotification::Kind::didClose));
}

QCoro::Task<void> LspService::cancelRequest()
{
    const std::shared_ptr<LspService> self = shared_from_this();
    try {
        // A completion request is cancelled on the agent it went to: ids start again at 1 with
        // every agent, so its id alone could name another agent's request.
        if (lastCompletion_)
            co_await lastCompletion_->cancel();
        else
            co_await notify(CancelParams{JSONId(lastRequestId_)}, ClientNotification::methodOf(ClientNotification::Kind::cancelRequest));
    } catch (const std::exception &error) {
        Logger::service().error(QStringLiteral("Lsp cancelRequest:") + QString::fromUtf8(error.what()));
    }
}

void LspService::lspHealthLoop()
{
    // Stopping first makes the countdown begin anew, so a restart is followed by a full period
    // without a check.
    timer_.stop();
    Logger::service().info(QStringLiteral("Lsp start health loop"));
    timer_.start();
}

bool LspService::isHealthy() const
{
    // An agent whose link has ended (its output closed, a framing error) cannot be talked to,
    // even while its process runs.
    return process_ && process_->isRunning() && server_ && !server_->session()->channelClosed();
}

QCoro::Task<void> LspService::checkHealth()
{
    const std::shared_ptr<LspService> self = shared_from_this();
    if (isHealthy())
        co_return;
    Logger::service().info(QStringLiteral("Lsp server is unhealthy~"));
    try {
        // The process can still be running here when only its link has ended. It is killed so that
        // it does not live on beside its replacement.
        if (process_ && process_->isRunning())
            process_->kill();
        replaceAgent(co_await createChannel());
        Logger::service().info(QStringLiteral("Lsp server create success~"));
        co_await restoreAgentState();
    } catch (...) {
        // The error goes no further than the log, and the timer keeps running: as long as no
        // healthy agent is in place, a later tick tries again.
        Logger::service().error(QStringLiteral("Lsp server create failed~"));
    }
}

QCoro::Task<void> LspService::restoreAgentState()
{
    const std::shared_ptr<LspService> self = shared_from_this();
    std::exception_ptr initializeFailure;
    if (initializeRequest_) {
        Logger::service().info(QStringLiteral("Lsp server re initialize"));
        // initialize() assigns the stored request anew, so its arguments are taken from a copy.
        const InitializeRequest request = *initializeRequest_;
        try {
            co_await initialize(request.workspaceFolders, request.pluginVersion);
        } catch (...) {
            // Held back rather than thrown at once, so that the open documents are still reported.
            // It is thrown again before the sign-in, which is then skipped.
            initializeFailure = std::current_exception();
        }
    }
    // An agent ignores documents reported before its initialize has been answered.
    startDetached(reportOpenDocuments());
    if (initializeFailure)
        std::rethrow_exception(initializeFailure);
    if (authRequest_) {
        Logger::service().info(QStringLiteral("Lsp server reAuthentication"));
        // The argument is copied into a by-value parameter, so authenticate() can assign the same
        // member without harm to the value it sends.
        co_await authenticate(*authRequest_);
    }
    if (pkceOauthRequest_) {
        Logger::service().info(QStringLiteral("Lsp server rePkceOauth"));
        co_await pkceOauth(*pkceOauthRequest_);
    }
}

QCoro::Task<void> LspService::reportOpenDocuments()
{
    const std::shared_ptr<LspService> self = shared_from_this();
    // The list is taken once. Documents opened or closed during the waits below do not change this
    // loop.
    const QList<QUrl> documents = options_.openDocuments();
    for (const QUrl &document : documents) {
        QString text;
        try {
            text = co_await readDocumentText(document);
        } catch (const LspServiceError &error) {
            // Only this error type skips a document; any other exception leaves the loop and
            // reaches the caller.
            Logger::service().error(error);
            continue;
        }
        co_await didOpen(document, std::move(text));
    }
}

QCoro::Task<void> LspService::stopLsp()
{
    const std::shared_ptr<LspService> self = shared_from_this();
    // The check stops first, so that it cannot bring back the agent being stopped.
    timer_.stop();
    if (process_ && process_->isRunning()) {
        // The process and connection pointers stay set after the stop, so connection() keeps
        // returning the ended link until replaceAgent() runs.
        process_->terminate();
        co_await process_->exited();
    }
}

QCoro::Task<void> LspService::reOpenLsp()
{
    const std::shared_ptr<LspService> self = shared_from_this();
    Logger::service().info(QStringLiteral("Lsp server re open"));
    // This also halts the timer. A tick while the new channel is being created would find the old
    // process ended and could start a second agent.
    co_await stopLsp();
    try {
        replaceAgent(co_await createChannel());
        Logger::service().info(QStringLiteral("Lsp server recreate success~"));
        co_await reportOpenDocuments();
    } catch (...) {
        Logger::service().error(QStringLiteral("Lsp server recreate failed~"));
    }
    // Also after a failure: the check then tries again.
    lspHealthLoop();
}
