#include "QtMessageFilter.h"

#include <QRegularExpression>

#include <atomic>

namespace {

std::atomic<QtMessageHandler> replaced{nullptr};

void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (const QtMessageHandler next = replaced.load())
        next(type, context, QtMessageFilter::withoutQueries(message));
}

} // namespace

void QtMessageFilter::install()
{
    // A second install must not make the handler hand messages on to itself.
    if (const QtMessageHandler previous = qInstallMessageHandler(&handleMessage); previous != &handleMessage)
        replaced.store(previous);
}

QString QtMessageFilter::withoutQueries(const QString &message)
{
    // An address ends at white space, a quote or an angle bracket; what follows its first ? or #
    // up to there goes.
    static const QRegularExpression address(QStringLiteral(R"(([A-Za-z][A-Za-z0-9+.\-]*://[^\s?#'"<>]*)[?#][^\s'"<>]*)"));
    QString text = message;
    return text.replace(address, QStringLiteral("\\1"));
}
