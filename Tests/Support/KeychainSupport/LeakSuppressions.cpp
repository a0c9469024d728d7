// Read by the sanitizers in the sanitizer build. libsecret 0.20.5 loses a few bytes for every item
// a search creates (inside secret_item_new_for_dbus_path); Keychain::getAll() frees everything it
// is handed. GLib is built without frame pointers, so only the slow unwinder sees that frame.
extern "C" const char *__asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

extern "C" const char *__lsan_default_suppressions()
{
    return "leak:secret_item_new_for_dbus_path\n";
}
