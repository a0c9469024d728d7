#pragma once

// GLib names a structure member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

// The Secret Service schema of the keychain's generic-password items: the text attributes
// "service", "accessGroup" and "account", as the platform keychain names its items.
const SecretSchema *keychainItemSchema();
