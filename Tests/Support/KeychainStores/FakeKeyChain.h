#pragma once

#include <Keychain/KeychainType.h>

#include <QMutex>

// An in-memory store for tests: nothing is persisted and nothing fails. Calls are serialised,
// so concurrent updates all take effect.
class FakeKeyChain : public KeychainType
{
public:
    QCoro::Task<QMap<QString, QString>> getAll() override;
    QCoro::Task<void> update(QString value, QString key) override;
    QCoro::Task<std::optional<QString>> get(QString key) override;
    QCoro::Task<void> remove(QString key) override;

private:
    QMutex mutex_;
    QMap<QString, QString> values_;
};
