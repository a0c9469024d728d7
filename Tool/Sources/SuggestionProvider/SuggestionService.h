#pragma once

#include "CompletionHandler.h"
#include "SuggestionServiceProvider.h"

#include <LspService/LspServiceProtpcol.h>

#include <functional>
#include <memory>
#include <vector>

// Turns a snapshot of the edited document into suggestions: reports the document's text to the
// agent, asks for completions at the cursor and runs them through the completion handlers (a new
// service has one FirstLineCompletionHandler).
//
// When the agent answers that the request's document "is not opened yet", the service reads the
// file and opens it in the agent, so that the next request finds it; the failed request is not
// repeated. Every other failure ends in one error line and no suggestions.
//
// Not an actor: calls may overlap, and each works on what it copied at its start (the handlers,
// the agent), so the service may go away while its calls run.
class SuggestionService : public SuggestionServiceProvider
{
public:
    // Asked for the agent controller at the start of each call.
    using AgentProvider = std::function<LspServiceProtpcol &()>;
    using Handlers = std::vector<std::shared_ptr<CompletionHandler>>;

    // Talks to LspService::shared().
    SuggestionService();
    explicit SuggestionService(AgentProvider agent);

    const Handlers &completionHandlers() const { return completionHandlers_; }
    Handlers &completionHandlers() { return completionHandlers_; }
    void setCompletionHandlers(Handlers handlers) { completionHandlers_ = std::move(handlers); }

    // Throws only while recovering a document the agent has not opened: the file's read error,
    // or the failure of opening it in the agent.
    QCoro::Task<std::vector<CodeSuggestion>> getSuggestions(SuggestionRequest request, WorkspaceInfo workspaceInfo) override;
    // A failure is logged.
    QCoro::Task<void> notifyAccepted(QUrl fileURL, CodeSuggestion suggestion, WorkspaceInfo workspaceInfo) override;
    // Writes "notifyRejected" to standard output; the agent is not told.
    QCoro::Task<void> notifyRejected(QUrl fileURL, std::vector<CodeSuggestion> suggestions, WorkspaceInfo workspaceInfo) override;
    QCoro::Task<void> cancelRequest() override;

private:
    // The calls' work, on what they copied from the service.
    static QCoro::Task<std::vector<CodeSuggestion>> getSuggestions(LspServiceProtpcol &agent, Handlers handlers, SuggestionRequest request);
    static QCoro::Task<void> notifyAccepted(LspServiceProtpcol &agent, QUrl fileURL, CodeSuggestion suggestion);

    AgentProvider agent_;
    Handlers completionHandlers_;
};
