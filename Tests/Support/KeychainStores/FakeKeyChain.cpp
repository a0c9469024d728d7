/*
 * Serves a map through coroutines that hold mutex_ to their end and never await, so the thread
 * that locks it also unlocks it.
 */
#include "FakeKeyChain.h"

QCoro::Task<QMap<QString, QString>> FakeKeyChain::getAll()
{
    QMutexLocker lock(&mutex_);
    QMap<QString, QString> values = values_;
    co_return values;
}

QCoro::Task<void> FakeKeyChain::update(QString value, QString key)
{
    QMutexLocker lock(&mutex_);
    values_.insert(key, value);
    co_return;
}

QCoro::Task<std::optional<QString>> FakeKeyChain::get(QString key)
{
    QMutexLocker lock(&mutex_);
    // A missing key gives nullopt, while a stored empty text comes back as a value.
    std::optional<QString> value;
    if (const auto found = values_.constFind(key); found != values_.cend())
        value = *found;
    co_return value;
}

QCoro::Task<void> FakeKeyChain::remove(QString key)
{
    QMutexLocker lock(&mutex_);
    values_.remove(key);
    co_return;
}
