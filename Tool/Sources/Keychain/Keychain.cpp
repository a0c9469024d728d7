#include "Keychain.h"

#include "KeychainItemSchema.h"

#include <Logger/ProductConfiguration.h>

#include <QStringDecoder>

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

} // namespace

Keychain::Error::Error(Case errorCase, const QString &detail)
    : std::runtime_error((errorCase == Case::failedToDeleteFromKeyChain ? QStringLiteral("failed to delete from keychain: ")
                                                                        : QStringLiteral("failed to update or set keychain item: "))
                             .append(detail)
                             .toStdString()),
      case_(errorCase)
{
}

Keychain::Keychain(QString scope) : service_(bundleIdentifierBase()), accessGroup_(sharedAccessGroup()), scope_(std::move(scope)) {}

KeychainType &Keychain::apiKey()
{
    static Keychain keychain(QStringLiteral("apiKey"));
    return keychain;
}

QString Keychain::account(const QString &key) const
{
    return scope_.isEmpty() ? key : scope_ + QStringLiteral("::") + key;
}

QMap<QString, QString> Keychain::getAll()
{
    const KeychainItemAttributes attributes = keychainItemAttributes(service_, accessGroup_);
    GError *rawError = nullptr;
    const auto flags = SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS);
    const std::unique_ptr<GList, ListFree> items(
        secret_password_searchv_sync(keychainItemSchema(), attributes.get(), flags, nullptr, &rawError));
    const ErrorHolder error(rawError);
    QMap<QString, QString> values;
    if (error)
        return values;
    const QString prefix = scope_ + QStringLiteral("::");
    for (GList *node = items.get(); node; node = node->next) {
        auto *item = static_cast<SecretRetrievable *>(node->data);
        const KeychainItemAttributes itemAttributes(secret_retrievable_get_attributes(item));
        const auto *accountText = static_cast<const gchar *>(g_hash_table_lookup(itemAttributes.get(), "account"));
        if (!accountText)
            continue;
        QString key = QString::fromUtf8(accountText);
        if (!scope_.isEmpty()) {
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

void Keychain::update(const QString &value, const QString &key)
{
    const KeychainItemAttributes attributes = keychainItemAttributes(service_, accessGroup_, account(key));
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
        throw Error(Error::Case::failedToUpdateOrSetItem, describe(error.get()));
    for (GList *node = items.get(); node; node = node->next) {
        rawError = nullptr;
        const gboolean replaced = secret_item_set_secret_sync(SECRET_ITEM(node->data), secret.get(), nullptr, &rawError);
        error.reset(rawError);
        if (!replaced || error)
            throw Error(Error::Case::failedToUpdateOrSetItem, describe(error.get()));
    }
    if (items)
        return;
    const QString label = account(key) + QStringLiteral(" (") + service_ + u')';
    rawError = nullptr;
    const gboolean stored = secret_password_storev_binary_sync(keychainItemSchema(), attributes.get(),
                                                               SECRET_COLLECTION_DEFAULT, label.toUtf8().constData(),
                                                               secret.get(), nullptr, &rawError);
    error.reset(rawError);
    if (!stored || error)
        throw Error(Error::Case::failedToUpdateOrSetItem, describe(error.get()));
}

std::optional<QString> Keychain::get(const QString &key)
{
    const KeychainItemAttributes attributes = keychainItemAttributes(service_, accessGroup_, account(key));
    GError *rawError = nullptr;
    const Secret secret(secret_password_lookupv_binary_sync(keychainItemSchema(), attributes.get(), nullptr, &rawError));
    const ErrorHolder error(rawError);
    if (error || !secret)
        return std::nullopt;
    return utf8Text(secret.get());
}

void Keychain::remove(const QString &key)
{
    const KeychainItemAttributes attributes = keychainItemAttributes(service_, accessGroup_, account(key));
    GError *rawError = nullptr;
    const gboolean removed = secret_password_clearv_sync(keychainItemSchema(), attributes.get(), nullptr, &rawError);
    const ErrorHolder error(rawError);
    if (!removed || error)
        throw Error(Error::Case::failedToDeleteFromKeyChain, describe(error.get()));
}
