/*
 * Turns a controller's message list into rows an overlay can draw, and passes toasts raised in
 * views back to that controller. A view's call climbs to the nearest handler, which adds its own
 * namespace. The controller's change signal returns as rowsChanged, so rows() is read afresh.
 */
#include "ToastHandler.h"

#include "SystemColors.h"

#include <Logger/Logger.h>

#include <QMetaEnum>

ToastHandler::ToastHandler(QQuickItem *parent) : QQuickItem(parent)
{
    setToastControllerObject(&ToastController::shared());
}

bool ToastHandler::isShown(const ToastController::Message &message, const std::optional<QString> &overlayNamespace)
{
    // A message for "a" fails here on an overlay without a namespace: an absent value equals no
    // text.
    return !message.toastNamespace || message.toastNamespace == overlayNamespace;
}

QColor ToastHandler::color(ToastType type)
{
    switch (type) {
    case ToastType::info:
        return SystemColors::shared().accent();
    case ToastType::warning:
        return SystemColors::shared().orange();
    case ToastType::error:
        return SystemColors::shared().red();
    }
    return {};
}

void ToastHandler::setToastControllerObject(QObject *controller)
{
    // Null or an object of another type casts to null and leaves the present controller in place.
    auto *toastController = qobject_cast<ToastController *>(controller);
    if (!toastController || toastController == controller_)
        return;
    // Without this the former controller would go on announcing rows that no longer come from it.
    disconnect(subscription_);
    controller_ = toastController;
    subscription_ = connect(controller_, &ToastController::messagesChanged, this, &ToastHandler::rowsChanged);
    emit toastControllerChanged();
    emit rowsChanged();
}

QVariant ToastHandler::toastNamespaceValue() const
{
    return toastNamespace_ ? QVariant(*toastNamespace_) : QVariant();
}

void ToastHandler::setToastNamespaceValue(const QVariant &value)
{
    std::optional<QString> given;
    // Both undefined and null from QML clear the namespace.
    if (value.isValid() && !value.isNull())
        given = value.toString();
    if (given == toastNamespace_)
        return;
    toastNamespace_ = std::move(given);
    emit toastNamespaceChanged();
    emit rowsChanged();
}

QVariantList ToastHandler::rows() const
{
    QVariantList rows;
    // Messages for other overlays stay in the list with shown false.
    for (const ToastController::Message &message : controller_->messages())
        rows.append(QVariantMap{{QStringLiteral("id"), message.id.toString(QUuid::WithoutBraces)},
                                {QStringLiteral("content"), message.content},
                                {QStringLiteral("color"), color(message.type)},
                                {QStringLiteral("shown"), isShown(message, toastNamespace_)}});
    return rows;
}

void ToastHandler::toast(const QString &content, ToastType type)
{
    controller_->toast(content, type, toastNamespace_);
}

void ToastHandler::toast(const QString &content, const QString &type)
{
    bool known = false;
    // The key must match an enumerator's spelling exactly: "error" gives 2, "Error" is unknown.
    const int value = QMetaEnum::fromType<ToastType>().keyToValue(type.toLatin1().constData(), &known);
    if (!known) {
        Logger::ui().error(QStringLiteral("No toast of the unknown kind ") + type);
        return;
    }
    toast(content, ToastType(value));
}

ToastKey::ToastKey(QObject *attachee) : QObject(attachee) {}

void ToastKey::toast(const QString &content, const QString &type) const
{
    // The parent is the attachee, so a handler that is itself the attachee is found first.
    for (QObject *above = parent(); above; ) {
        if (auto *handler = qobject_cast<ToastHandler *>(above)) {
            handler->toast(content, type);
            return;
        }
        // Items climb by visual parent, which can differ from the QObject parent that other
        // objects climb by.
        auto *item = qobject_cast<QQuickItem *>(above);
        above = item ? static_cast<QObject *>(item->parentItem()) : above->parent();
    }
}
