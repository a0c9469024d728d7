#include "Keychain.h"

#include "KeychainItemSchema.h"

#include <Logger/ProductConfiguration.h>

#include <QStringDecoder>

#include <memory>

namespace {

struct HashTableUnref
{
    void operator()(GHashTable *table) const { g_hash_table_unref(table); }
};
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

using Attributes = std::unique_ptr<GHashTable, HashTableUnref>;
using Secret = std::unique_ptr<SecretValue, SecretValueUnref>;
using ErrorHolder = std::unique_ptr<GError, ErrorFree>;

Attributes makeAttributes(const QString &service, const QString &accessGroup, const std::optional<QString> &account)
{
    Attributes attributes(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
    g_hash_table_insert(attributes.get(), g_strdup("service"), g_strdup(service.toUtf8().constData()));
    g_hash_table_insert(attributes.get(), g_strdup("accessGroup"), g_strdup(accessGroup.toUtf8().constData()));
    if (account)
        g_hash_table_insert(attributes.get(), g_strdup("account"), g_strdup(account->toUtf8().constData()));
    return attributes;
}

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
    const Attributes attributes = makeAttributes(service_, accessGroup_, std::nullopt);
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
        const Attributes itemAttributes(secret_retrievable_get_attributes(item));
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
    const Attributes attributes = makeAttributes(service_, accessGroup_, account(key));
    const QByteArray bytes = value.toUtf8();
    const Secret secret(secret_value_new(bytes.constData(), bytes.size(), "text/plain"));
    const QString label = account(key) + QStringLiteral(" (") + service_ + u')';
    GError *rawError = nullptr;
    // Replaces the data of an item with the same attributes, or adds the item.
    const gboolean stored = secret_password_storev_binary_sync(keychainItemSchema(), attributes.get(),
                                                               SECRET_COLLECTION_DEFAULT, label.toUtf8().constData(),
                                                               secret.get(), nullptr, &rawError);
    const ErrorHolder error(rawError);
    if (!stored || error)
        throw Error(Error::Case::failedToUpdateOrSetItem, describe(error.get()));
}

std::optional<QString> Keychain::get(const QString &key)
{
    const Attributes attributes = makeAttributes(service_, accessGroup_, account(key));
    GError *rawError = nullptr;
    const Secret secret(secret_password_lookupv_binary_sync(keychainItemSchema(), attributes.get(), nullptr, &rawError));
    const ErrorHolder error(rawError);
    if (error || !secret)
        return std::nullopt;
    return utf8Text(secret.get());
}

void Keychain::remove(const QString &key)
{
    const Attributes attributes = makeAttributes(service_, accessGroup_, account(key));
    GError *rawError = nullptr;
    const gboolean removed = secret_password_clearv_sync(keychainItemSchema(), attributes.get(), nullptr, &rawError);
    const ErrorHolder error(rawError);
    if (!removed || error)
        throw Error(Error::Case::failedToDeleteFromKeyChain, describe(error.get()));
}
