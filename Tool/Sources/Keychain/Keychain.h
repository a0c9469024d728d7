#pragma once

#include "KeychainType.h"

#include <QString>

#include <stdexcept>

// Values kept as generic-password items of the platform keychain: on Linux, items of the Secret
// Service in the default collection, with the attributes service (the bundle identifier base),
// accessGroup (the shared access group) and account (scope + "::" + key, or the key alone for an
// empty scope). When the Secret Service cannot be reached, writes fail and reads find nothing;
// nothing is ever kept anywhere else.
//
// Holds no mutable state; the Secret Service serialises its own item operations, so a Keychain
// may be used from any thread. The calls block until the service answers.
class Keychain : public KeychainType
{
public:
    class Error : public std::runtime_error
    {
    public:
        enum class Case { failedToDeleteFromKeyChain, failedToUpdateOrSetItem };

        Error(Case errorCase, const QString &detail);
        Case errorCase() const { return case_; }
        bool operator==(const Error &other) const { return case_ == other.case_; }

    private:
        Case case_;
    };

    explicit Keychain(QString scope);

    // A ready-made store of scope "apiKey".
    static KeychainType &apiKey();

    const QString &service() const { return service_; }
    const QString &accessGroup() const { return accessGroup_; }
    const QString &scope() const { return scope_; }

    // Items whose account lies outside the scope, or whose data is not UTF-8 text, are left out.
    QMap<QString, QString> getAll() override;
    // Throws Error::Case::failedToUpdateOrSetItem when the item cannot be stored.
    void update(const QString &value, const QString &key) override;
    // Nothing for a missing item, data that is not UTF-8 text, or any failure.
    std::optional<QString> get(const QString &key) override;
    // Throws Error::Case::failedToDeleteFromKeyChain when there was no such item or it could not
    // be deleted.
    void remove(const QString &key) override;

private:
    QString account(const QString &key) const;

    QString service_;
    QString accessGroup_;
    QString scope_;
};
