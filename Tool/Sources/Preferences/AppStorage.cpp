#include "AppStorage.h"

#include <Logger/Logger.h>

AppStorage::AppStorage(QString key, Reader read, Converter toStored, QObject *parent)
    : QObject(parent), store_(sharedUserDefaults()), key_(std::move(key)), read_(std::move(read)), toStored_(std::move(toStored))
{
    // Queued when the change was made on another thread: a view is only touched on its own.
    connect(store_.get(), &UserDefaults::valueChanged, this, [this](const QString &changedKey) {
        if (changedKey == key_)
            emit valueChanged();
    });
}

QVariant AppStorage::value() const
{
    return read_(*store_);
}

void AppStorage::setValue(const QVariant &value)
{
    const std::optional<QVariant> stored = toStored_(value);
    if (!stored) {
        Logger::ui().error(
            QStringLiteral("A value of type %1 does not fit the setting %2").arg(QString::fromLatin1(value.typeName()), key_));
        return;
    }
    store_->setValueForKey(*stored, key_);
}
