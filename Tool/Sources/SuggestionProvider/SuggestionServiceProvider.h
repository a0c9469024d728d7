#pragma once

#include "SuggestionRequest.h"
#include "WorkspaceInfo.h"

#include <SuggestionBasic/CodeSuggestion.h>

#include <QCoro/QCoroTask>
#include <QUrl>

#include <vector>

// What the editor-facing code asks of the agent service: suggestions for a document, the report
// of an accepted or a rejected suggestion, and the cancellation of the running request.
class SuggestionServiceProvider
{
public:
    virtual ~SuggestionServiceProvider() = default;

    virtual QCoro::Task<std::vector<CodeSuggestion>> getSuggestions(SuggestionRequest request, WorkspaceInfo workspaceInfo) = 0;
    // Never throws.
    virtual QCoro::Task<void> notifyAccepted(QUrl fileURL, CodeSuggestion suggestion, WorkspaceInfo workspaceInfo) = 0;
    virtual QCoro::Task<void> notifyRejected(QUrl fileURL, std::vector<CodeSuggestion> suggestions, WorkspaceInfo workspaceInfo) = 0;
    // Never throws.
    virtual QCoro::Task<void> cancelRequest() = 0;
};
