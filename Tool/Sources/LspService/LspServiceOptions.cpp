/*
 * Supplies the default providers as lambdas that do their work at each call, not when the options
 * are made.
 */
#include "LspServiceOptions.h"

#include "DocumentManager.h"
#include "LoginEnvironment.h"

LspServiceOptions::EnvironmentProvider LspServiceOptions::loginEnvironment()
{
    return [] { return LoginEnvironment().read(); };
}

LspServiceOptions::OpenDocumentsProvider LspServiceOptions::sharedOpenDocuments()
{
    return [] { return DocumentManager::shared()->getOpenedDocuments(); };
}
