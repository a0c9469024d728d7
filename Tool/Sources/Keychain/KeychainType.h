#pragma once

#include <QMap>
#include <QString>

#include <optional>

// A store of small secrets: text values under text keys. Every operation is synchronous; update
// and remove may throw (Keychain::Error for the platform keychain).
class KeychainType
{
public:
    virtual ~KeychainType() = default;

    // Every key of the store with its value.
    virtual QMap<QString, QString> getAll() = 0;
    // Stores the value under the key, adding or replacing.
    virtual void update(const QString &value, const QString &key) = 0;
    // The value stored under the key, or nothing.
    virtual std::optional<QString> get(const QString &key) = 0;
    // Deletes the key's value.
    virtual void remove(const QString &key) = 0;
};
