#pragma once

#include "AuthRequest.h"
#include "AuthResponse.h"
#include "AuthTokenRequest.h"
#include "AuthTokenResponse.h"
#include "CheckUpdateOuterResponse.h"
#include "CompletionRequest.h"
#include "CompletionsResponse.h"
#include "DeviceCodeResponse.h"
#include "DocumentReporter.h"
#include "LanguageServer/InitializeResult.h"
#include "LanguageServer/WorkspaceFolder.h"
#include "LogoutResponse.h"
#include "PkceOauthRequest.h"
#include "PkceOauthResponse.h"

#include <SuggestionBasic/CursorRange.h>

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <vector>

// What the product asks of the agent: sign-in, initialization, completions, update checks and
// the reports of open, changed and closed documents. The agent controller is the one
// implementation; callers depend on this interface, so their tests can stand in for the agent.
//
// A request throws the agent link's error or the agent's error object unchanged; nothing is
// retried. cancelRequest(), stopLsp() and reOpenLsp() never throw: they log what fails.
class LspServiceProtpcol : public DocumentReporter
{
public:
    using UpdateCallback = std::function<void(const QString &version, const QString &distUrl)>;

    virtual QCoro::Task<PkceOauthResponse> pkceOauth(PkceOauthRequest request) = 0;
    virtual QCoro::Task<LogoutResponse> logout() = 0;
    virtual QCoro::Task<InitializeResult> initialize(std::vector<WorkspaceFolder> workspaceFolders, QString pluginVersion) = 0;
    virtual QCoro::Task<DeviceCodeResponse> getDeviceCode(bool force) = 0;
    virtual QCoro::Task<AuthTokenResponse> getDeviceToken(AuthTokenRequest request) = 0;
    virtual QCoro::Task<AuthResponse> authenticate(AuthRequest request) = 0;
    virtual QCoro::Task<CompletionsResponse> getCompletions(CompletionRequest request) = 0;
    virtual QCoro::Task<CheckUpdateOuterResponse> checkUpdate(bool rejectOnError) = 0;
    virtual QCoro::Task<void> acceptCompletion(QUrl fileURL, CompletionsResponse::Completion suggestion) = 0;
    // didOpen(fileURL, text) comes from DocumentReporter.
    virtual QCoro::Task<void> didChange(QUrl fileURL, QString text, CursorRange range) = 0;
    // Called with the version and download address whenever the agent announces a new version.
    virtual void setUpdateCallback(UpdateCallback callback) = 0;
    // didClose(fileURL) comes from DocumentReporter.
    virtual QCoro::Task<void> cancelRequest() = 0;
    virtual QCoro::Task<void> reOpenLsp() = 0;
    virtual QCoro::Task<void> stopLsp() = 0;
};
