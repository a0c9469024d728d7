#include "Keychain.h"

#include "KeychainItemSchema.h"

#include <Logger/ProductConfiguration.h>

#include <QFuture>
#include <QPromise>
#include <QStringDecoder>
#include <QThreadPool>
#include <QTimer>

#include <QCoro/QCoroFuture>

#include <atomic>
#include <functional>
#include <memory>

namespace {

struct SecretValueUnref
{
    void operator()(SecretValue *value) const { secret_value_unref(value); }
};
struct ListFree
{
    void operator()(GList *list) const { g_list_free_full(list, g_object_unref); }
};
struct ErrorFree
{
    void operator()(GError *error) const { g_error_free(error); }
};

using Secret = std::unique_ptr<SecretValue, SecretValueUnref>;
using ErrorHolder = std::unique_ptr<GError, ErrorFree>;

std::optional<QString> utf8Text(SecretValue *value)
{
    gsize length = 0;
    const gchar *bytes = secret_value_get(value, &length);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(QByteArrayView(bytes, qsizetype(length)));
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString describe(const GError *error)
{
    return error ? QString::fromUtf8(error->message) : QStringLiteral("no such item");
}

QString errorPrefix(Keychain::Error::Case errorCase)
{
    switch (errorCase) {
    case Keychain::Error::Case::failedToDeleteFromKeyChain:
        return QStringLiteral("failed to delete from keychain: ");
    case Keychain::Error::Case::failedToUpdateOrSetItem:
        return QStringLiteral("failed to update or set keychain item: ");
    case Keychain::Error::Case::noAnswer:
        break;
    }
    return QStringLiteral("the keychain did not answer within ");
}

// The thread the Secret Service's calls block. One thread keeps the calls in the order they were
// asked, so a store and a removal asked in turn reach the service in turn. Never released: a call
// the service never answers may still hold it when the process ends.
QThreadPool &secretServiceThread()
{
    static QThreadPool *const thread = [] {
        auto *pool = new QThreadPool;
        pool->setMaxThreadCount(1);
        return pool;
    }();
    return *thread;
}

// A call's answer, given once: by the Secret Service's thread or, when that is late, by the
// caller's deadline.
template<typename T>
struct PendingAnswer
{
    QPromise<T> promise;
    std::atomic_bool given = false;

    bool take() { return !given.exchange(true); }
    void fail(std::exception_ptr error)
    {
        promise.setException(error);
        promise.finish();
    }
};

template<typename T>
void giveAnswer(PendingAnswer<T> &pending, const std::function<T()> &work)
{
    try {
        if constexpr (std::is_void_v<T>) {
            work();
            if (pending.take())
                pending.promise.finish();
        } else {
            T value = work();
            if (pending.take()) {
                pending.promise.addResult(std::move(value));
                pending.promise.finish();
            }
        }
    } catch (...) {
        if (pending.take())
            pending.fail(std::current_exception());
    }
}

// Runs the work on the Secret Service's thread. Past the wait the call fails, and the work's late
// answer is dropped; the work is not cancelled, since cancelling would dismiss an unlock prompt
// the user may still be answering.
template<typename T>
QCoro::Task<T> answered(std::function<T()> work, std::chrono::milliseconds wait)
{
    const auto pending = std::make_shared<PendingAnswer<T>>();
    pending->promise.start();
    const QFuture<T> answer = pending->promise.future();
    const std::function<void()> run = [pending, work = std::move(work)] { giveAnswer(*pending, work); };
    secretServiceThread().start(run);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [pending, wait] {
        if (pending->take())
            pending->fail(std::make_exception_ptr(Keychain::Error(Keychain::Error::Case::noAnswer, QStringLiteral("%1 ms").arg(wait.count()))));
    });
    deadline.start(wait);
    if constexpr (std::is_void_v<T>) {
        co_await answer;
    } else {
        T value = co_await answer;
        co_return value;
    }
}

QMap<QString, QString> readAll(const QString &service, const QString &accessGroup, const QString &scope)
{
    const KeychainItemAttributes attributes = keychainItemAttributes(service, accessGroup);
    GError *rawError = nullptr;
    const auto flags = SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS);
    const std::unique_ptr<GList, ListFree> items(
        secret_password_searchv_sync(keychainItemSchema(), attributes.get(), flags, nullptr, &rawError));
    const ErrorHolder error(rawError);
    QMap<QString, QString> values;
    if (error)
        return values;
    const QString prefix = scope + QStringLiteral("::");
    for (GList *node = items.get(); node; node = node->next) {
        auto *item = static_cast<SecretRetrievable *>(node->data);
        const KeychainItemAttributes itemAttributes(secret_retrievable_get_attributes(item));
        const auto *accountText = static_cast<const gchar *>(g_hash_table_lookup(itemAttributes.get(), "account"));
        if (!accountText)
            continue;
        QString key = QString::fromUtf8(accountText);
        if (!scope.isEmpty()) {
            if (!key.startsWith(prefix))
                continue;
            key.remove(0, prefix.size());
        }
        const Secret secret(secret_retrievable_retrieve_secret_sync(item, nullptr, nullptr));
        if (!secret)
            continue;
        if (const std::optional<QString> text = utf8Text(secret.get()))
            values.insert(key, *text);
    }
    return values;
}

void store(const KeychainItemAttributes &attributes, const QString &label, const QString &value)
{
    const QByteArray bytes = value.toUtf8();
    const Secret secret(secret_value_new(bytes.constData(), bytes.size(), "text/plain"));
    GError *rawError = nullptr;
    // An item with these attributes, whoever stored it, is this key's item: its data is replaced.
    // Storing would add a second item beside another client's, and a lookup may find either.
    const std::unique_ptr<GList, ListFree> items(secret_service_search_sync(
        nullptr, keychainItemSchema(), attributes.get(), SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK),
        nullptr, &rawError));
    ErrorHolder error(rawError);
    if (error)
        throw Keychain::Error(Keychain::Error::Case::failedToUpdateOrSetItem, describe(error.get()));
    for (GList *node = items.get(); node; node = node->next) {
        rawError = nullptr;
        const gboolean replaced = secret_item_set_secret_sync(SECRET_ITEM(node->data), secret.get(), nullptr, &rawError);
        error.reset(rawError);
        if (!replaced || error)
            throw Keychain::Error(Keychain::Error::Case::failedToUpdateOrSetItem, describe(error.get()));
    }
    if (items)
        return;
    rawError = nullptr;
    const gboolean stored = secret_password_storev_binary_sync(keychainItemSchema(), attributes.get(),
                                                               SECRET_COLLECTION_DEFAULT, label.toUtf8().constData(),
                                                               secret.get(), nullptr, &rawError);
    error.reset(rawError);
    if (!stored || error)
        throw Keychain::Error(Keychain::Error::Case::failedToUpdateOrSetItem, describe(error.get()));
}

std::optional<QString> lookUp(const KeychainItemAttributes &attributes)
{
    GError *rawError = nullptr;
    const Secret secret(secret_password_lookupv_binary_sync(keychainItemSchema(), attributes.get(), nullptr, &rawError));
    const ErrorHolder error(rawError);
    if (error || !secret)
        return std::nullopt;
    return utf8Text(secret.get());
}

void clear(const KeychainItemAttributes &attributes)
{
    GError *rawError = nullptr;
    const gboolean removed = secret_password_clearv_sync(keychainItemSchema(), attributes.get(), nullptr, &rawError);
    const ErrorHolder error(rawError);
    if (!removed || error)
        throw Keychain::Error(Keychain::Error::Case::failedToDeleteFromKeyChain, describe(error.get()));
}

} // namespace

Keychain::Error::Error(Case errorCase, const QString &detail)
    : std::runtime_error(errorPrefix(errorCase).append(detail).toStdString()), case_(errorCase)
{
}

Keychain::Keychain(QString scope, std::chrono::milliseconds answerWait)
    : service_(bundleIdentifierBase()), accessGroup_(sharedAccessGroup()), scope_(std::move(scope)), answerWait_(answerWait)
{
}

KeychainType &Keychain::apiKey()
{
    static Keychain keychain(QStringLiteral("apiKey"));
    return keychain;
}

QString Keychain::account(const QString &key) const
{
    return scope_.isEmpty() ? key : scope_ + QStringLiteral("::") + key;
}

// The work given to the Secret Service's thread holds copies of what it needs, never the keychain.

QCoro::Task<QMap<QString, QString>> Keychain::getAll()
{
    std::function<QMap<QString, QString>()> work = [service = service_, accessGroup = accessGroup_, scope = scope_] {
        return readAll(service, accessGroup, scope);
    };
    return answered(std::move(work), answerWait_);
}

QCoro::Task<void> Keychain::update(QString value, QString key)
{
    const QString label = account(key) + QStringLiteral(" (") + service_ + u')';
    std::function<void()> work = [service = service_, accessGroup = accessGroup_, account = account(key), label, value] {
        store(keychainItemAttributes(service, accessGroup, account), label, value);
    };
    return answered(std::move(work), answerWait_);
}

QCoro::Task<std::optional<QString>> Keychain::get(QString key)
{
    std::function<std::optional<QString>()> work = [service = service_, accessGroup = accessGroup_, account = account(key)] {
        return lookUp(keychainItemAttributes(service, accessGroup, account));
    };
    return answered(std::move(work), answerWait_);
}

QCoro::Task<void> Keychain::remove(QString key)
{
    std::function<void()> work = [service = service_, accessGroup = accessGroup_, account = account(key)] {
        clear(keychainItemAttributes(service, accessGroup, account));
    };
    return answered(std::move(work), answerWait_);
}
