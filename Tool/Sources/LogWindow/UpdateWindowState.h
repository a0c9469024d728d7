#pragma once

#include <Logger/LogEntry.h>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>

// The self-updater has a window state of the same name; the log window's lives here.
namespace LogWindow {

// What the log window shows: the entries copied into it, the copy button's caption and the
// actions behind the two buttons.
class UpdateWindowState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by LogWindowController")
    Q_PROPERTY(QString logText READ logText NOTIFY logsChanged)
    Q_PROPERTY(QString copyDescribe READ copyDescribe NOTIFY copyDescribeChanged)

public:
    static constexpr qsizetype capacity = 300;
    static constexpr std::chrono::milliseconds defaultCopiedCaptionDuration{2000};

    explicit UpdateWindowState(std::chrono::milliseconds copiedCaptionDuration = defaultCopiedCaptionDuration,
                               QObject *parent = nullptr);

    // Oldest first, at most 300.
    const QList<LogEntry> &logs() const { return logs_; }
    void addLog(const QString &text);
    // The same as one addLog per message, with one change notification.
    void addLogs(const QStringList &messages);

    // "1. <first>\n\n2. <second>...": what the window shows and the copy button copies.
    QString logText() const;
    // "复制", or "复制成功" for a while after each press of the copy button.
    QString copyDescribe() const { return copyDescribe_; }

    void setOnOk(std::function<void()> action) { onOk_ = std::move(action); }
    void setOnCopy(std::function<void()> action) { onCopy_ = std::move(action); }

    Q_INVOKABLE void pressCopy();
    Q_INVOKABLE void pressClose();

signals:
    void logsChanged();
    void copyDescribeChanged();

private:
    void setCopyDescribe(const QString &caption);

    std::chrono::milliseconds copiedCaptionDuration_;
    QList<LogEntry> logs_;
    std::function<void()> onOk_;
    std::function<void()> onCopy_;
    QString copyDescribe_;
};

} // namespace LogWindow
