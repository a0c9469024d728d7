#pragma once

#include "ToastController.h"

#include <QColor>
#include <QPointer>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// The overlay that draws a controller's toasts over the bottom of the content it wraps
// (ToastOverlay.qml) and is the toast function of every view below it (ToastKey). A message
// addressed to a namespace is drawn only by the overlay of that namespace; one without a
// namespace by every overlay.
class ToastHandler : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    // The shared controller unless set; made for tests and previews.
    Q_PROPERTY(QObject *toastController READ toastControllerObject WRITE setToastControllerObject NOTIFY toastControllerChanged)
    // A text, or undefined for the main window's overlay.
    Q_PROPERTY(QVariant toastNamespace READ toastNamespaceValue WRITE setToastNamespaceValue NOTIFY toastNamespaceChanged)
    // One map per message, oldest first: id, content, color, shown.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)

public:
    explicit ToastHandler(QQuickItem *parent = nullptr);

    static bool isShown(const ToastController::Message &message, const std::optional<QString> &overlayNamespace);
    static QColor color(ToastType type);

    ToastController &toastController() const { return *controller_; }
    QObject *toastControllerObject() const { return controller_; }
    void setToastControllerObject(QObject *controller);
    QVariant toastNamespaceValue() const;
    void setToastNamespaceValue(const QVariant &value);
    QVariantList rows() const;

    // The environment's toast function: the controller's toast, addressed to this overlay.
    void toast(const QString &content, ToastType type);
    // The same for views, which name the kind by its text; an unknown kind raises nothing.
    Q_INVOKABLE void toast(const QString &content, const QString &type);

signals:
    void toastControllerChanged();
    void toastNamespaceChanged();
    void rowsChanged();

private:
    QPointer<ToastController> controller_;
    std::optional<QString> toastNamespace_;
    QMetaObject::Connection subscription_;
};

// The toast function of a view's environment, attached to any item: `ToastKey.toast(text, "error")`
// raises the toast through the nearest ToastHandler above the item, and does nothing where
// there is none.
class ToastKey : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("attached only")
    QML_ATTACHED(ToastKey)

public:
    explicit ToastKey(QObject *attachee);

    static ToastKey *qmlAttachedProperties(QObject *attachee) { return new ToastKey(attachee); }

    Q_INVOKABLE void toast(const QString &content, const QString &type) const;
};
