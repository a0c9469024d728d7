/*
 * Keeps named strings as one dictionary stored under settingsKey() in the user defaults. A change
 * reads the whole dictionary, edits the copy and writes all of it back, so update() and remove()
 * hold mutex_ from the first step to the last; otherwise two changes at once could lose one of
 * them. read() and write() take no lock themselves and count on their caller to hold it.
 */
#include "UserDefaultsBaseAPIKeychain.h"

#include <Preferences/SharedUserDefaults.h>

// A null store falls back to the shared user defaults.
UserDefaultsBaseAPIKeychain::UserDefaultsBaseAPIKeychain(QString scope, std::shared_ptr<UserDefaultsType> defaults)
    : defaults_(defaults ? std::move(defaults) : sharedUserDefaults()), scope_(std::move(scope))
{
}

QMap<QString, QString> UserDefaultsBaseAPIKeychain::read() const
{
    const std::optional<QVariant> stored = defaults_->valueForKey(settingsKey());
    if (!stored || stored->typeId() != QMetaType::QVariantMap)
        return {};
    QMap<QString, QString> values;
    const QVariantMap dictionary = stored->toMap();
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
        // One value that is not a string makes the whole dictionary read as empty, not just that
        // entry.
        if (it->typeId() != QMetaType::QString)
            return {};
        values.insert(it.key(), it->toString());
    }
    return values;
}

void UserDefaultsBaseAPIKeychain::write(const QMap<QString, QString> &values)
{
    QVariantMap dictionary;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        dictionary.insert(it.key(), it.value());
    defaults_->setValueForKey(QVariant(dictionary), settingsKey());
}

QMap<QString, QString> UserDefaultsBaseAPIKeychain::getAll()
{
    QMutexLocker lock(&mutex_);
    return read();
}

void UserDefaultsBaseAPIKeychain::update(const QString &value, const QString &key)
{
    QMutexLocker lock(&mutex_);
    QMap<QString, QString> values = read();
    values.insert(key, value);
    write(values);
}

std::optional<QString> UserDefaultsBaseAPIKeychain::get(const QString &key)
{
    QMutexLocker lock(&mutex_);
    const QMap<QString, QString> values = read();
    const auto found = values.constFind(key);
    return found == values.cend() ? std::nullopt : std::optional<QString>(*found);
}

void UserDefaultsBaseAPIKeychain::remove(const QString &key)
{
    QMutexLocker lock(&mutex_);
    QMap<QString, QString> values = read();
    values.remove(key);
    write(values);
}
