#pragma once

#include "KeychainType.h"

#include <QMutex>

// An in-memory store for tests and previews: nothing is persisted and nothing fails. Calls are
// serialised, so concurrent updates all take effect.
class FakeKeyChain : public KeychainType
{
public:
    QMap<QString, QString> getAll() override;
    void update(const QString &value, const QString &key) override;
    std::optional<QString> get(const QString &key) override;
    void remove(const QString &key) override;

private:
    QMutex mutex_;
    QMap<QString, QString> values_;
};
