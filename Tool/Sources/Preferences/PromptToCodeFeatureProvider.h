#pragma once

#include "RawRepresentable.h"

// Which service answers prompt-to-code requests: OpenAI's, or the product's own hosted one.
enum class PromptToCodeFeatureProvider { openAI = 0, hostedService = 1 };

template<>
struct RawRepresentation<PromptToCodeFeatureProvider>
    : IntegerEnumRepresentation<PromptToCodeFeatureProvider,
                                PromptToCodeFeatureProvider::openAI,
                                PromptToCodeFeatureProvider::hostedService>
{
};
