#pragma once

#include "ToastType.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <chrono>
#include <optional>

// The process-wide list of visible toasts. A toast shows at once (in the next turn of the
// controller's event loop), at most the three newest stay, and each leaves by itself a while
// after it appeared. The list changes only on the controller's thread.
class ToastController : public QObject
{
    Q_OBJECT

public:
    struct Message
    {
        // The overlay the toast is addressed to; absent means every overlay.
        std::optional<QString> toastNamespace;
        QUuid id;
        ToastType type = ToastType::info;
        // The given text, a line or two of it (ToastText); never looked up as a translation key.
        QString content;

        bool operator==(const Message &other) const = default;
    };

    static constexpr std::chrono::milliseconds defaultLifetime{4000};
    static constexpr qsizetype maximumVisible = 3;

    explicit ToastController(QList<Message> messages = {}, std::chrono::milliseconds lifetime = defaultLifetime,
                             QObject *parent = nullptr);

    // Made on first use (once, whichever thread asks first) on the main thread, and kept for
    // the rest of the process.
    static ToastController &shared();

    // Oldest first.
    const QList<Message> &messages() const { return messages_; }
    // A direct write is not trimmed to the three newest.
    void setMessages(QList<Message> messages);

    // Callable from any thread; returns before the toast is in the list: the message reaches the
    // list through the event loop of the controller's thread. A longer text is cut (ToastText):
    // a caller that shows a failure logs it whole.
    void toast(const QString &content, ToastType type, const std::optional<QString> &toastNamespace = std::nullopt);

signals:
    // After every change of the list, with the new list.
    void messagesChanged(const QList<ToastController::Message> &messages);

private:
    void append(const Message &message);
    void remove(const QUuid &id);

    std::chrono::milliseconds lifetime_;
    QList<Message> messages_;
};
