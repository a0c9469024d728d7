#include "ToastController.h"

#include "ToastText.h"

#include <QCoreApplication>
#include <QTimer>

ToastController::ToastController(QList<Message> messages, std::chrono::milliseconds lifetime, QObject *parent)
    : QObject(parent), lifetime_(lifetime), messages_(std::move(messages))
{
}

ToastController &ToastController::shared()
{
    // Never destroyed: toasts may still be raised while the process winds down. Created on the
    // main thread, whose event loop shows the toasts, whichever thread asks first.
    static ToastController *controller = [] {
        auto *made = new ToastController();
        if (QCoreApplication *app = QCoreApplication::instance())
            made->moveToThread(app->thread());
        return made;
    }();
    return *controller;
}

void ToastController::setMessages(QList<Message> messages)
{
    messages_ = std::move(messages);
    emit messagesChanged(messages_);
}

void ToastController::toast(const QString &content, ToastType type, const std::optional<QString> &toastNamespace)
{
    Message message{toastNamespace, QUuid::createUuid(), type, ToastText::shortened(content)};
    QMetaObject::invokeMethod(this, [this, message] { append(message); }, Qt::QueuedConnection);
}

void ToastController::append(const Message &message)
{
    messages_.append(message);
    if (messages_.size() > maximumVisible)
        messages_.remove(0, messages_.size() - maximumVisible);
    emit messagesChanged(messages_);
    // Each toast leaves on its own schedule; one pushed out earlier by newer toasts is not found.
    QTimer::singleShot(lifetime_, this, [this, id = message.id] { remove(id); });
}

void ToastController::remove(const QUuid &id)
{
    const qsizetype removed = messages_.removeIf([&](const Message &message) { return message.id == id; });
    if (removed > 0)
        emit messagesChanged(messages_);
}
