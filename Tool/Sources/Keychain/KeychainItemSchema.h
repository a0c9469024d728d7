#pragma once

#include <QString>

// GLib names a structure member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <memory>
#include <optional>

// The Secret Service schema of the keychain's generic-password items: the text attributes
// "service", "accessGroup" and "account", as the platform keychain names its items. Lookups,
// searches and deletions match the attributes alone, whoever stored the item.
const SecretSchema *keychainItemSchema();

struct KeychainItemAttributesUnref
{
    void operator()(GHashTable *table) const { g_hash_table_unref(table); }
};
using KeychainItemAttributes = std::unique_ptr<GHashTable, KeychainItemAttributesUnref>;

// The attributes that name one item, or without an account those every item of a store shares.
KeychainItemAttributes keychainItemAttributes(const QString &service, const QString &accessGroup,
                                              const std::optional<QString> &account = std::nullopt);
