#include "SuggestionService.h"

#include "FirstLineCompletionHandler.h"

#include <Logger/Logger.h>
#include <LspService/DocumentText.h>
#include <LspService/DocumentUri.h>
#include <LspService/LspService.h>
#include <Preferences/SharedUserDefaults.h>
#include <Preferences/UserDefaultPreferenceKeys.h>
#include <SuggestionBasic/Graphemes.h>
#include <Utils/StandardOutput.h>

#include <QRegularExpression>

#include <algorithm>

namespace {

// The whole document, from its start to the last character of its last line.
CursorRange wholeDocumentRange(const QStringList &lines)
{
    if (lines.isEmpty())
        return CursorRange(Position{0, 0});
    const qint64 lastCharacter = std::max<qint64>(Graphemes::count(lines.last()) - 1, 0);
    return CursorRange(Position{0, 0}, Position{lines.size() - 1, lastCharacter});
}

CompletionRequest completionRequest(const SuggestionRequest &request, SuggestionPresentationMode mode)
{
    CompletionRequest completion;
    completion.uri = documentUri(request.fileURL);
    completion.eol = 1;
    completion.indentSize = request.indentSize;
    completion.insertSpaces = true;
    completion.position = request.cursorPosition;
    completion.extOptions = CompletionExtOptions{mode == SuggestionPresentationMode::line, std::nullopt, std::nullopt};
    return completion;
}

std::vector<CodeSuggestion> suggestionsOf(const CompletionsResponse &response, Position cursor)
{
    std::vector<CodeSuggestion> suggestions;
    suggestions.reserve(response.completions.size());
    for (const CompletionsResponse::Completion &completion : response.completions) {
        if (!completion.insertText.isEmpty())
            suggestions.emplace_back(completion.id, completion.insertText, cursor, completion.range, completion.modelId);
    }
    return suggestions;
}

// The address in the agent's "Document [<address>] is not opened yet."; empty when the failure
// does not say that.
QString notOpenedAddress(const QString &failure)
{
    static const QRegularExpression pattern(QStringLiteral(R"((Document \[([\s\S]+)\] is not opened yet.))"));
    return pattern.match(failure).captured(2);
}

// Whether the address the agent named is the request's own document. The addresses the agent
// names hold unencoded spaces, so both sides are read tolerantly; only that document may be read
// and sent, whatever file the agent's text names.
bool namesDocumentOf(const QUrl &address, const SuggestionRequest &request)
{
    return address == QUrl(documentUri(request.fileURL), QUrl::TolerantMode);
}

} // namespace

SuggestionService::SuggestionService() : SuggestionService([]() -> LspServiceProtpcol & { return LspService::shared(); }) {}

SuggestionService::SuggestionService(AgentProvider agent)
    : agent_(std::move(agent)), completionHandlers_{std::make_shared<FirstLineCompletionHandler>()}
{
}

QCoro::Task<std::vector<CodeSuggestion>> SuggestionService::getSuggestions(SuggestionRequest request, WorkspaceInfo)
{
    return getSuggestions(agent_(), completionHandlers_, std::move(request));
}

QCoro::Task<std::vector<CodeSuggestion>> SuggestionService::getSuggestions(LspServiceProtpcol &agent, Handlers handlers, SuggestionRequest request)
{
    QString failure;
    try {
        // The completion is asked for without waiting for the change report's write, so that
        // both reach the agent in one write, the report first. A report that has already ended
        // (a failure at once) is looked at before anything else is sent.
        const SuggestionPresentationMode mode = sharedUserDefaults()->value(&UserDefaultPreferenceKeys::suggestionPresentationMode);
        QCoro::Task<void> changed = agent.didChange(request.fileURL, request.content, wholeDocumentRange(request.lines));
        std::optional<QCoro::Task<CompletionsResponse>> completions;
        if (!changed.isReady())
            completions.emplace(agent.getCompletions(completionRequest(request, mode)));
        co_await std::move(changed);
        if (!completions)
            completions.emplace(agent.getCompletions(completionRequest(request, mode)));
        const CompletionsResponse response = co_await std::move(*completions);
        std::vector<CodeSuggestion> suggestions = suggestionsOf(response, request.cursorPosition);
        for (const std::shared_ptr<CompletionHandler> &handler : handlers)
            suggestions = handler->handle(request, std::move(suggestions));
        co_return suggestions;
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }

    const QString address = notOpenedAddress(failure);
    if (!address.isEmpty()) {
        const QUrl document(address, QUrl::TolerantMode);
        if (!document.isValid()) {
            Logger::service().error(QStringLiteral("无法创建 URL 对象，字符串格式可能不正确。"));
        } else if (namesDocumentOf(document, request)) {
            // The request itself is not repeated: the caller's next one finds the document open.
            QString text = co_await readDocumentText(request.fileURL);
            co_await agent.didOpen(request.fileURL, std::move(text));
        }
    }
    Logger::service().error(QStringLiteral("Get suggestions failed:") + failure);
    co_return {};
}

QCoro::Task<void> SuggestionService::notifyAccepted(QUrl fileURL, CodeSuggestion suggestion, WorkspaceInfo)
{
    return notifyAccepted(agent_(), std::move(fileURL), std::move(suggestion));
}

QCoro::Task<void> SuggestionService::notifyAccepted(LspServiceProtpcol &agent, QUrl fileURL, CodeSuggestion suggestion)
{
    const CompletionsResponse::Completion accepted(suggestion.id, suggestion.text, suggestion.modelId, suggestion.range);
    try {
        co_await agent.acceptCompletion(std::move(fileURL), accepted);
    } catch (const std::exception &error) {
        Logger::service().error(QString::fromUtf8(error.what()));
    }
}

QCoro::Task<void> SuggestionService::notifyRejected(QUrl, std::vector<CodeSuggestion>, WorkspaceInfo)
{
    StandardOutput::printLine(QStringLiteral("notifyRejected"));
    co_return;
}

QCoro::Task<void> SuggestionService::cancelRequest()
{
    return agent_().cancelRequest();
}
