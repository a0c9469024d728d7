#pragma once

#include "SuggestionRequest.h"

#include <SuggestionBasic/CodeSuggestion.h>

#include <vector>

// A step that reshapes or filters the agent's suggestions before the editor side gets them.
class CompletionHandler
{
public:
    virtual ~CompletionHandler() = default;

    virtual std::vector<CodeSuggestion> handle(const SuggestionRequest &request, std::vector<CodeSuggestion> suggestions) = 0;
};
