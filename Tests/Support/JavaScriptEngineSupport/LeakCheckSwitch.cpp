// Read by LeakSanitizer in the sanitizer build when it is about to check for leaks at exit. It
// stops every thread then and scans its stack and registers; on the JavaScript engine's threads
// its tracer takes signal 11, and the check ends in a fatal error whatever the program did. So the
// check is off in a process that has loaded the engine, and only there: CTest runs every test in a
// process of its own, so each test that never highlights code keeps it.
#include <dlfcn.h>

extern "C" int __lsan_is_turned_off()
{
    void *engine = dlopen("libjavascriptcoregtk-4.1.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (engine == nullptr)
        return 0;
    dlclose(engine);
    return 1;
}
