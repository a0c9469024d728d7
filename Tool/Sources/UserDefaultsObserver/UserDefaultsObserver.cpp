/*
 * Connects an object's change signals to one action, choosing the way once, at construction. An
 * object with a valueChanged(QString) signal gets a single connection filtered by key; otherwise
 * each key path is looked up as a property and its notify signal connected.
 */
#include "UserDefaultsObserver.h"

#include <QMetaMethod>
#include <QMetaProperty>

namespace {

QMetaMethod keyChangeSignal(const QObject *object)
{
    const QMetaObject *meta = object->metaObject();
    const int index = meta->indexOfSignal("valueChanged(QString)");
    return index < 0 ? QMetaMethod() : meta->method(index);
}

// The notify signals are known only at run time, so connect() needs the slot as a QMetaMethod too.
QMetaMethod slotNamed(const QObject *object, const char *signature)
{
    const QMetaObject *meta = object->metaObject();
    return meta->method(meta->indexOfSlot(signature));
}

} // namespace

UserDefaultsObserver::UserDefaultsObserver(QObject *object, QStringList keyPaths, void * /*context*/)
    : object_(object), keyPaths_(std::move(keyPaths))
{
    if (!object)
        return;
    const QMetaMethod keySignal = keyChangeSignal(object);
    if (keySignal.isValid()) {
        // One registration for the object; keyChanged runs the action once per listed key path,
        // as one registration per key path would.
        if (!keyPaths_.isEmpty())
            registrations_.append(connect(object, keySignal, this, slotNamed(this, "keyChanged(QString)"), Qt::DirectConnection));
        return;
    }
    const QMetaObject *meta = object->metaObject();
    const QMetaMethod propertySlot = slotNamed(this, "propertyChanged()");
    for (const QString &keyPath : keyPaths_) {
        // An unknown name gives index -1 and an invalid property, which has no notify signal and
        // is skipped.
        const QMetaProperty property = meta->property(meta->indexOfProperty(keyPath.toUtf8().constData()));
        if (property.hasNotifySignal())
            registrations_.append(connect(object, property.notifySignal(), this, propertySlot, Qt::DirectConnection));
    }
}

UserDefaultsObserver::~UserDefaultsObserver()
{
    // The object's own destruction has already dropped its connections.
    if (!object_)
        return;
    for (const QMetaObject::Connection &registration : std::as_const(registrations_))
        disconnect(registration);
}

void UserDefaultsObserver::keyChanged(const QString &key)
{
    // There is no early exit: a key listed twice runs the action twice.
    for (const QString &keyPath : keyPaths_) {
        if (keyPath == key)
            changed();
    }
}

void UserDefaultsObserver::propertyChanged()
{
    changed();
}

void UserDefaultsObserver::changed()
{
    // Calling an empty std::function would throw.
    if (onChange_)
        onChange_();
}
