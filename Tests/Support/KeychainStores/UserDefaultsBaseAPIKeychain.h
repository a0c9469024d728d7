#pragma once

#include <Keychain/KeychainType.h>

#include <Preferences/UserDefaultsType.h>

#include <QMutex>

#include <memory>

// Keeps all values of a scope IN THE CLEAR as one dictionary of texts in a settings store, under
// "UserDefaultsBaseAPIKeychain-" + scope. Nothing in the product selects it: secrets go to
// Keychain. A stored value of another kind reads as an empty store and is replaced by the next
// write. Never throws; calls on one object are serialised, so concurrent updates all take effect.
class UserDefaultsBaseAPIKeychain : public KeychainType
{
public:
    // By default the shared settings suite.
    explicit UserDefaultsBaseAPIKeychain(QString scope, std::shared_ptr<UserDefaultsType> defaults = {});

    QString settingsKey() const { return QStringLiteral("UserDefaultsBaseAPIKeychain-") + scope_; }

    QCoro::Task<QMap<QString, QString>> getAll() override;
    QCoro::Task<void> update(QString value, QString key) override;
    QCoro::Task<std::optional<QString>> get(QString key) override;
    QCoro::Task<void> remove(QString key) override;

private:
    QMap<QString, QString> read() const;
    void write(const QMap<QString, QString> &values);

    std::shared_ptr<UserDefaultsType> defaults_;
    QString scope_;
    QMutex mutex_;
};
