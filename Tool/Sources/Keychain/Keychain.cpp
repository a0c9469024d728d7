#include "Keychain.h"

#include "KeychainCallOutcome.h"
#include "KeychainItemSchema.h"

#include <Logger/ProductConfiguration.h>
#include <Utils/FinishedWithin.h>

#include <QFuture>
#include <QPromise>
#include <QStringDecoder>
#include <QThreadPool>

#include <QCoro/QCoroFuture>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

struct SecretValueUnref
{
    void operator()(SecretValue *value) const { secret_value_unref(value); }
};
struct ObjectUnref
{
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct ItemListFree
{
    void operator()(GList *list) const { g_list_free_full(list, g_object_unref); }
};
struct ErrorFree
{
    void operator()(GError *error) const { g_error_free(error); }
};

using Secret = std::unique_ptr<SecretValue, SecretValueUnref>;
using AsyncResult = std::unique_ptr<GAsyncResult, ObjectUnref>;
using ItemList = std::unique_ptr<GList, ItemListFree>;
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

// The main context of the keychain's thread. libsecret's blocking calls each run a context of
// their own until their answer is in and then drop it, with the clean-up of their D-Bus calls and
// signal subscriptions still queued there, never to run: about a kilobyte a call, for good. The
// thread makes the asynchronous calls instead, with this context as its default, and runs it until
// the answer is in and nothing queued is left.
GMainContext *secretServiceContext()
{
    static GMainContext *const context = g_main_context_new();
    return context;
}

// While it lives, the keychain's context is the thread's default; when it ends, what the calls
// queued there has run.
class OnSecretServiceContext
{
public:
    OnSecretServiceContext() { g_main_context_push_thread_default(secretServiceContext()); }
    ~OnSecretServiceContext()
    {
        while (g_main_context_iteration(secretServiceContext(), FALSE)) {
        }
        g_main_context_pop_thread_default(secretServiceContext());
    }
    OnSecretServiceContext(const OnSecretServiceContext &) = delete;
    OnSecretServiceContext &operator=(const OnSecretServiceContext &) = delete;
};

void keepAnswer(GObject *, GAsyncResult *answer, gpointer slot)
{
    *static_cast<GAsyncResult **>(slot) = G_ASYNC_RESULT(g_object_ref(answer));
}

// Starts an asynchronous libsecret call with the callback and data given, and runs the keychain's
// context until the call has answered.
AsyncResult answerOf(const std::function<void(GAsyncReadyCallback, gpointer)> &start)
{
    GAsyncResult *answer = nullptr;
    start(&keepAnswer, &answer);
    while (!answer)
        g_main_context_iteration(secretServiceContext(), TRUE);
    return AsyncResult(answer);
}

// The items that carry the attributes. libsecret's own lookup keeps about 1.5 kB a call for good,
// so reads search too.
ItemList search(const KeychainItemAttributes &attributes, SecretSearchFlags flags, ErrorHolder &error)
{
    const AsyncResult answer = answerOf([&](GAsyncReadyCallback done, gpointer slot) {
        secret_service_search(nullptr, keychainItemSchema(), attributes.get(), flags, nullptr, done, slot);
    });
    GError *rawError = nullptr;
    ItemList items(secret_service_search_finish(nullptr, answer.get(), &rawError));
    error.reset(rawError);
    return items;
}

// Runs the work on the Secret Service's thread. Past the wait the call fails, and the work's late
// answer is dropped; work under way is not cancelled, since cancelling would dismiss an unlock
// prompt the user may still be answering, and work the thread has not begun by then is never
// begun. The work learns from the outcome whether its caller took the answer.
template<typename T>
QCoro::Task<T> answered(std::function<T(KeychainCallOutcome &)> work, std::chrono::milliseconds wait)
{
    const auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    const QFuture<T> answer = promise->future();
    const auto outcome = std::make_shared<KeychainCallOutcome>();
    const std::function<void()> run = [promise, outcome, work = std::move(work)] {
        if (!outcome->isGivenUp()) {
            try {
                const OnSecretServiceContext context;
                if constexpr (std::is_void_v<T>)
                    work(*outcome);
                else
                    promise->addResult(work(*outcome));
            } catch (...) {
                promise->setException(std::current_exception());
            }
            outcome->answer();
        }
        promise->finish();
    };
    secretServiceThread().start(run);
    const bool inTime = co_await finishedWithin(answer, wait);
    // An answer that came as the wait ended is still taken: the thread has counted on it.
    if (!inTime && outcome->giveUp())
        throw Keychain::Error::noAnswerWithin(wait);
    if constexpr (std::is_void_v<T>) {
        co_await answer;
    } else {
        T value = co_await answer;
        co_return value;
    }
}

QMap<QString, QString> readAll(const QString &service, const QString &accessGroup, const QString &scope)
{
    ErrorHolder error;
    const ItemList items = search(keychainItemAttributes(service, accessGroup),
                                  SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS), error);
    QMap<QString, QString> values;
    if (error)
        return values;
    const QString prefix = scope + QStringLiteral("::");
    for (GList *node = items.get(); node; node = node->next) {
        auto *item = SECRET_ITEM(node->data);
        const KeychainItemAttributes itemAttributes(secret_item_get_attributes(item));
        const auto *accountText = static_cast<const gchar *>(g_hash_table_lookup(itemAttributes.get(), "account"));
        if (!accountText)
            continue;
        QString key = QString::fromUtf8(accountText);
        if (!scope.isEmpty()) {
            if (!key.startsWith(prefix))
                continue;
            key.remove(0, prefix.size());
        }
        const Secret secret(secret_item_get_secret(item));
        if (!secret)
            continue;
        if (const std::optional<QString> text = utf8Text(secret.get()))
            values.insert(key, *text);
    }
    return values;
}

void clear(const KeychainItemAttributes &attributes)
{
    const AsyncResult answer = answerOf([&](GAsyncReadyCallback done, gpointer slot) {
        secret_password_clearv(keychainItemSchema(), attributes.get(), nullptr, done, slot);
    });
    GError *rawError = nullptr;
    const gboolean removed = secret_password_clear_finish(answer.get(), &rawError);
    const ErrorHolder error(rawError);
    if (error)
        throw Keychain::Error(Keychain::Error::Case::failedToDeleteFromKeyChain, describe(error.get()));
    if (!removed)
        throw Keychain::Error::noSuchItem();
}

void replaceSecret(SecretItem *item, SecretValue *secret)
{
    const AsyncResult answer = answerOf([&](GAsyncReadyCallback done, gpointer slot) {
        secret_item_set_secret(item, secret, nullptr, done, slot);
    });
    GError *rawError = nullptr;
    const gboolean replaced = secret_item_set_secret_finish(item, answer.get(), &rawError);
    const ErrorHolder error(rawError);
    if (!replaced || error)
        throw Keychain::Error(Keychain::Error::Case::failedToUpdateOrSetItem, describe(error.get()));
}

// A store whose caller gave up while it was under way was answered as failed, and a keyring that
// went on with it must not keep it: the items get back the secrets they held, and an item the
// store added goes.
void store(const KeychainItemAttributes &attributes, const QString &label, const QString &value, KeychainCallOutcome &outcome)
{
    const QByteArray bytes = value.toUtf8();
    const Secret secret(secret_value_new(bytes.constData(), bytes.size(), "text/plain"));
    ErrorHolder error;
    // An item with these attributes, whoever stored it, is this key's item: its data is replaced.
    // Storing would add a second item beside another client's, and a lookup may find either.
    const ItemList items = search(attributes, SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS), error);
    if (error)
        throw Keychain::Error(Keychain::Error::Case::failedToUpdateOrSetItem, describe(error.get()));
    if (items) {
        std::vector<std::pair<SecretItem *, Secret>> held;
        for (GList *node = items.get(); node; node = node->next)
            held.emplace_back(SECRET_ITEM(node->data), secret_item_get_secret(SECRET_ITEM(node->data)));
        for (const auto &[item, before] : held)
            replaceSecret(item, secret.get());
        if (outcome.answer())
            return;
        for (const auto &[item, before] : held) {
            if (before)
                replaceSecret(item, before.get());
        }
        return;
    }
    const QByteArray labelText = label.toUtf8();
    const AsyncResult answer = answerOf([&](GAsyncReadyCallback done, gpointer slot) {
        secret_password_storev_binary(keychainItemSchema(), attributes.get(), SECRET_COLLECTION_DEFAULT, labelText.constData(),
                                      secret.get(), nullptr, done, slot);
    });
    GError *rawError = nullptr;
    const gboolean stored = secret_password_store_finish(answer.get(), &rawError);
    error.reset(rawError);
    if (!stored || error)
        throw Keychain::Error(Keychain::Error::Case::failedToUpdateOrSetItem, describe(error.get()));
    if (!outcome.answer())
        clear(attributes);
}

std::optional<QString> lookUp(const KeychainItemAttributes &attributes)
{
    ErrorHolder error;
    const ItemList items = search(attributes, SecretSearchFlags(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS), error);
    if (error || !items)
        return std::nullopt;
    const Secret secret(secret_item_get_secret(SECRET_ITEM(items->data)));
    if (!secret)
        return std::nullopt;
    return utf8Text(secret.get());
}

} // namespace

Keychain::Error::Error(Case errorCase, const QString &detail)
    : std::runtime_error(errorPrefix(errorCase).append(detail).toStdString()), case_(errorCase)
{
}

Keychain::Error Keychain::Error::noAnswerWithin(std::chrono::milliseconds wait)
{
    return Error(Case::noAnswer, QStringLiteral("%1 ms").arg(wait.count()));
}

Keychain::Error Keychain::Error::noSuchItem()
{
    Error error(Case::failedToDeleteFromKeyChain, describe(nullptr));
    error.noSuchItem_ = true;
    return error;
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
    std::function<QMap<QString, QString>(KeychainCallOutcome &)> work = [service = service_, accessGroup = accessGroup_, scope = scope_](KeychainCallOutcome &) {
        return readAll(service, accessGroup, scope);
    };
    return answered(std::move(work), answerWait_);
}

QCoro::Task<void> Keychain::update(QString value, QString key)
{
    const QString label = account(key) + QStringLiteral(" (") + service_ + u')';
    std::function<void(KeychainCallOutcome &)> work = [service = service_, accessGroup = accessGroup_, account = account(key), label,
                                                       value](KeychainCallOutcome &outcome) {
        store(keychainItemAttributes(service, accessGroup, account), label, value, outcome);
    };
    return answered(std::move(work), answerWait_);
}

QCoro::Task<std::optional<QString>> Keychain::get(QString key)
{
    std::function<std::optional<QString>(KeychainCallOutcome &)> work = [service = service_, accessGroup = accessGroup_,
                                                                         account = account(key)](KeychainCallOutcome &) {
        return lookUp(keychainItemAttributes(service, accessGroup, account));
    };
    return answered(std::move(work), answerWait_);
}

QCoro::Task<void> Keychain::remove(QString key)
{
    std::function<void(KeychainCallOutcome &)> work = [service = service_, accessGroup = accessGroup_, account = account(key)](KeychainCallOutcome &) {
        clear(keychainItemAttributes(service, accessGroup, account));
    };
    return answered(std::move(work), answerWait_);
}
