/*
 * Serves each call from one map under one mutex, held until the method returns.
 */
#include "FakeKeyChain.h"

QMap<QString, QString> FakeKeyChain::getAll()
{
    QMutexLocker lock(&mutex_);
    return values_;
}

void FakeKeyChain::update(const QString &value, const QString &key)
{
    QMutexLocker lock(&mutex_);
    values_.insert(key, value);
}

std::optional<QString> FakeKeyChain::get(const QString &key)
{
    QMutexLocker lock(&mutex_);
    const auto found = values_.constFind(key);
    // Copied before the lock goes; an empty stored value still differs from a missing key.
    return found == values_.cend() ? std::nullopt : std::optional<QString>(*found);
}

void FakeKeyChain::remove(const QString &key)
{
    QMutexLocker lock(&mutex_);
    values_.remove(key);
}
