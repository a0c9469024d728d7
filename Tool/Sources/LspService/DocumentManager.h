#pragma once

#include "DocumentReporter.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QUrl>

#include <functional>
#include <memory>

// The files the editor side reported as open, in the order of opening, each address once (two
// spellings of one path are two entries). Each newly opened file and each closed one is reported
// to the agent; the agent service reads the list whenever it starts a new agent, so that the new
// agent learns every open file again.
//
// An actor on the event loop's thread. An address is listed before its file is read, so that an
// opening of the same address meanwhile does nothing; a file that cannot be read is taken off
// the list again, so that a later opening tries anew. One whose report failed stays listed: the
// next agent hears of it.
class DocumentManager : public std::enable_shared_from_this<DocumentManager>
{
public:
    // Asked for the agent each time a report is due, so the first report creates the agent.
    using AgentProvider = std::function<DocumentReporter &()>;

    static std::shared_ptr<DocumentManager> create(AgentProvider agent);
    // The process-wide list, made on first use; it reports to LspService::shared().
    static const std::shared_ptr<DocumentManager> &shared();

    DocumentManager(const DocumentManager &) = delete;
    DocumentManager &operator=(const DocumentManager &) = delete;

    // Never throws: a refused address, an unreadable file or a failed report is logged.
    QCoro::Task<void> openDocument(QUrl fileURL);
    // Never throws: a failed report is logged, and the address stays off the list.
    QCoro::Task<void> closeDocument(QUrl fileURL);

    QList<QUrl> getOpenedDocuments() const { return opendDocuments_; }

private:
    explicit DocumentManager(AgentProvider agent) : agent_(std::move(agent)) {}

    static QCoro::Task<void> openDocument(std::shared_ptr<DocumentManager> self, QUrl fileURL);
    static QCoro::Task<void> closeDocument(std::shared_ptr<DocumentManager> self, QUrl fileURL);

    AgentProvider agent_;
    QList<QUrl> opendDocuments_;
};
