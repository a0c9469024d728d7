#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

// The agent operations that tell the agent which documents are open.
class DocumentReporter
{
public:
    virtual ~DocumentReporter() = default;

    virtual QCoro::Task<void> didOpen(QUrl fileURL, QString text) = 0;
    virtual QCoro::Task<void> didClose(QUrl fileURL) = 0;
};
