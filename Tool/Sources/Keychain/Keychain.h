#pragma once

#include "KeychainType.h"

#include <QString>

#include <chrono>
#include <stdexcept>

// Values kept as generic-password items of the platform keychain: on Linux, items of the Secret
// Service in the default collection, with the attributes service (the bundle identifier base),
// accessGroup (the shared access group) and account (scope + "::" + key, or the key alone for an
// empty scope). When the Secret Service cannot be reached, writes fail and reads find nothing;
// nothing is ever kept anywhere else.
//
// The Secret Service may answer late or not at all (a keyring that asks the user to unlock it, a
// service that hangs), so its calls never run on the caller's thread: they run one at a time, in
// the order asked, on a thread of the keychain's own. A call the service has not answered within
// the answer wait fails with Error::Case::noAnswer; the caller's event loop runs on meanwhile.
class Keychain : public KeychainType
{
public:
    class Error : public std::runtime_error
    {
    public:
        enum class Case { failedToDeleteFromKeyChain, failedToUpdateOrSetItem, noAnswer };

        Error(Case errorCase, const QString &detail);
        // A call not answered within the wait: noAnswer, "the keychain did not answer within
        // <wait> ms".
        static Error noAnswerWithin(std::chrono::milliseconds wait);
        // A removal that found no item under the key: failedToDeleteFromKeyChain, though the key's
        // value is as gone as a removal would leave it.
        static Error noSuchItem();

        Case errorCase() const { return case_; }
        bool isNoSuchItem() const { return noSuchItem_; }
        bool operator==(const Error &other) const { return case_ == other.case_; }

    private:
        Case case_;
        bool noSuchItem_ = false;
    };

    static constexpr std::chrono::milliseconds defaultAnswerWait{5000};
    // How long a user may take to answer the keyring's unlock prompt.
    static constexpr std::chrono::milliseconds defaultPromptWait{120000};

    explicit Keychain(QString scope, std::chrono::milliseconds answerWait = defaultAnswerWait);

    // A ready-made store of scope "apiKey".
    static KeychainType &apiKey();

    const QString &service() const { return service_; }
    const QString &accessGroup() const { return accessGroup_; }
    const QString &scope() const { return scope_; }

    // Every operation throws Error::Case::noAnswer when the service has not answered in time.
    // Items whose account lies outside the scope, or whose data is not UTF-8 text, are left out.
    QCoro::Task<QMap<QString, QString>> getAll() override;
    // Throws Error::Case::failedToUpdateOrSetItem when the item cannot be stored. A store that
    // failed for want of an answer leaves the item as it was, also when the service carries it out
    // later.
    QCoro::Task<void> update(QString value, QString key) override;
    // Nothing for a missing item, data that is not UTF-8 text, or any failure but no answer.
    QCoro::Task<std::optional<QString>> get(QString key) override;
    // Throws Error::Case::failedToDeleteFromKeyChain when there was no such item (isNoSuchItem())
    // or it could not be deleted.
    QCoro::Task<void> remove(QString key) override;

private:
    QString account(const QString &key) const;

    QString service_;
    QString accessGroup_;
    QString scope_;
    std::chrono::milliseconds answerWait_;
};
