#pragma once

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>

#include <optional>

// A store of small secrets: text values under text keys. Every operation is a task of the
// caller's thread, which needs an event loop; update and remove may throw (Keychain::Error for
// the platform keychain).
class KeychainType
{
public:
    virtual ~KeychainType() = default;

    // Every key of the store with its value.
    virtual QCoro::Task<QMap<QString, QString>> getAll() = 0;
    // Stores the value under the key, adding or replacing.
    virtual QCoro::Task<void> update(QString value, QString key) = 0;
    // The value stored under the key, or nothing.
    virtual QCoro::Task<std::optional<QString>> get(QString key) = 0;
    // Deletes the key's value.
    virtual QCoro::Task<void> remove(QString key) = 0;
};
