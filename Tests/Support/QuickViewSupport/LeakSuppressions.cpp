// Read by LeakSanitizer in the sanitizer build. Qt Quick's software renderer keeps the textures
// of the window's pictures in a cache that it never frees at exit; nothing of ours is in it.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libQt6Quick.so\n";
}
