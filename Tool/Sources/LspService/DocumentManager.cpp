/*
 * Keeps the list of open files and reports openings and closings to the agent. Each public call
 * passes a shared_ptr to its own object into a static coroutine, whose frame keeps the manager
 * alive across the awaits. Opening runs through two refusals, a duplicate check, the listing, the
 * read and the report; closing takes the address off the list before it reports.
 */
#include "DocumentManager.h"

#include "DocumentText.h"
#include "LspService.h"

#include <Logger/Logger.h>
#include <SuggestionBasic/PathExtension.h>

#include <QFileInfo>

#include <exception>

namespace {

QString refusal(const QUrl &fileURL, const QString &reason)
{
    return QStringLiteral("Lsp open ") + fileURL.toString(QUrl::FullyEncoded) + reason;
}

} // namespace

std::shared_ptr<DocumentManager> DocumentManager::create(AgentProvider agent)
{
    // std::make_shared cannot reach the private constructor, hence the plain new.
    return std::shared_ptr<DocumentManager>(new DocumentManager(std::move(agent)));
}

const std::shared_ptr<DocumentManager> &DocumentManager::shared()
{
    // The provider is just stored here; LspService::shared() is not called until a report is due.
    static const std::shared_ptr<DocumentManager> instance = create([]() -> DocumentReporter & { return LspService::shared(); });
    return instance;
}

QCoro::Task<void> DocumentManager::openDocument(QUrl fileURL)
{
    return openDocument(shared_from_this(), std::move(fileURL));
}

QCoro::Task<void> DocumentManager::closeDocument(QUrl fileURL)
{
    return closeDocument(shared_from_this(), std::move(fileURL));
}

// The parameters are taken by value, since references could dangle once the coroutine has
// suspended.
QCoro::Task<void> DocumentManager::openDocument(std::shared_ptr<DocumentManager> self, QUrl fileURL)
{
    if (QFileInfo(fileURL.toLocalFile()).isDir()) {
        Logger::service().error(refusal(fileURL, QStringLiteral(" failed : file is isDirectory.")));
        co_return;
    }
    if (pathExtension(fileURL).isEmpty()) {
        Logger::service().error(refusal(fileURL, QStringLiteral(" failed without file extension.")));
        co_return;
    }
    if (self->opendDocuments_.contains(fileURL))
        co_return;
    self->opendDocuments_.append(fileURL);

    QString text;
    try {
        text = co_await readDocumentText(fileURL);
    } catch (const std::exception &error) {
        Logger::service().error(QString::fromUtf8(error.what()));
        self->opendDocuments_.removeOne(fileURL);
        co_return;
    }
    try {
        // The agent is fetched inside the try, so an exception from the provider is logged as
        // well.
        co_await self->agent_().didOpen(fileURL, std::move(text));
    } catch (const std::exception &error) {
        Logger::service().error(QString::fromUtf8(error.what()));
    }
}

QCoro::Task<void> DocumentManager::closeDocument(std::shared_ptr<DocumentManager> self, QUrl fileURL)
{
    // The result of removeOne tells whether the address was listed, so closing an unknown or
    // already closed file reports nothing.
    if (!self->opendDocuments_.removeOne(fileURL))
        co_return;
    try {
        co_await self->agent_().didClose(fileURL);
    } catch (const std::exception &error) {
        Logger::service().error(QString::fromUtf8(error.what()));
    }
}
