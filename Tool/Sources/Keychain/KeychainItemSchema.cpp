#include "KeychainItemSchema.h"

const SecretSchema *keychainItemSchema()
{
    // Items are stored under the schema's name, but found by the three attributes alone: an item
    // another Secret Service client stored under them is the same generic password.
    static const SecretSchema schema = {
        "com.orvanta.navello.GenericPassword",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"accessGroup", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &schema;
}

KeychainItemAttributes keychainItemAttributes(const QString &service, const QString &accessGroup,
                                              const std::optional<QString> &account)
{
    KeychainItemAttributes attributes(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
    g_hash_table_insert(attributes.get(), g_strdup("service"), g_strdup(service.toUtf8().constData()));
    g_hash_table_insert(attributes.get(), g_strdup("accessGroup"), g_strdup(accessGroup.toUtf8().constData()));
    if (account)
        g_hash_table_insert(attributes.get(), g_strdup("account"), g_strdup(account->toUtf8().constData()));
    return attributes;
}
