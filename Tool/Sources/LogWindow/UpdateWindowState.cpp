/*
 * Holds the log entries and the copy caption that the window displays, and signals when either
 * changes. Messages go through addLogs(), which appends, trims and then emits once, so a listener
 * never sees more than the capacity. The button presses run whatever actions were set from
 * outside.
 */
#include "UpdateWindowState.h"

#include <QTimer>
#include <QUuid>

namespace LogWindow {

namespace {
QString copyCaption() { return QStringLiteral("复制"); }
QString copiedCaption() { return QStringLiteral("复制成功"); }
} // namespace

UpdateWindowState::UpdateWindowState(std::chrono::milliseconds copiedCaptionDuration, QObject *parent)
    : QObject(parent), copiedCaptionDuration_(copiedCaptionDuration), copyDescribe_(copyCaption())
{
}

void UpdateWindowState::addLog(const QString &text)
{
    addLogs({text});
}

void UpdateWindowState::addLogs(const QStringList &messages)
{
    if (messages.isEmpty())
        return;
    for (const QString &message : messages)
        logs_.append(LogEntry{QUuid::createUuid(), message});
    // With 300 entries held and 5 added, the 5 oldest go from the front.
    if (logs_.size() > capacity)
        logs_.remove(0, logs_.size() - capacity);
    emit logsChanged();
}

QString UpdateWindowState::logText() const
{
    QStringList pieces;
    pieces.reserve(logs_.size());
    // Numbers are positions: after trimming, the same message gets a smaller one.
    for (qsizetype i = 0; i < logs_.size(); ++i)
        pieces.append(QString::number(i + 1) + QStringLiteral(". ") + logs_[i].message);
    return pieces.join(QStringLiteral("\n\n"));
}

void UpdateWindowState::pressCopy()
{
    if (onCopy_)
        onCopy_();
    setCopyDescribe(copiedCaption());
    // Every press restores the caption on its own schedule; a later press does not postpone an
    // earlier one's reset.
    QTimer::singleShot(copiedCaptionDuration_, this, [this] { setCopyDescribe(copyCaption()); });
}

void UpdateWindowState::pressClose()
{
    if (onOk_)
        onOk_();
}

void UpdateWindowState::setCopyDescribe(const QString &caption)
{
    // For presses at 0 and 1 s with a 2 s duration, the caption resets at 2 s and the second
    // reset, at 3 s, emits nothing.
    if (copyDescribe_ == caption)
        return;
    copyDescribe_ = caption;
    emit copyDescribeChanged();
}

} // namespace LogWindow
