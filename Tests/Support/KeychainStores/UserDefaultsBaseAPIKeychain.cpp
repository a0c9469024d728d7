/*
 * Each call loads the whole dictionary: read() turns the stored variant map into texts, update()
 * and remove() change that copy, and write() puts it back under settingsKey(). read() and write()
 * take no lock themselves, so their callers must hold mutex_.
 */
#include "UserDefaultsBaseAPIKeychain.h"

#include <Preferences/SharedUserDefaults.h>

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
        // One entry that is not a text empties the whole result: {a: "1", b: 2} reads as nothing,
        // and updating c then leaves only c.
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

QCoro::Task<QMap<QString, QString>> UserDefaultsBaseAPIKeychain::getAll()
{
    QMutexLocker lock(&mutex_);
    co_return read();
}

QCoro::Task<void> UserDefaultsBaseAPIKeychain::update(QString value, QString key)
{
    // Held from read to write, since two updates starting from the same copy would lose one of the
    // values.
    QMutexLocker lock(&mutex_);
    QMap<QString, QString> values = read();
    values.insert(key, value);
    write(values);
    co_return;
}

QCoro::Task<std::optional<QString>> UserDefaultsBaseAPIKeychain::get(QString key)
{
    QMutexLocker lock(&mutex_);
    const QMap<QString, QString> values = read();
    std::optional<QString> value;
    if (const auto found = values.constFind(key); found != values.cend())
        value = *found;
    co_return value;
}

QCoro::Task<void> UserDefaultsBaseAPIKeychain::remove(QString key)
{
    QMutexLocker lock(&mutex_);
    QMap<QString, QString> values = read();
    // An absent key still leads to a write, which creates an empty dictionary if none was stored.
    values.remove(key);
    write(values);
    co_return;
}
