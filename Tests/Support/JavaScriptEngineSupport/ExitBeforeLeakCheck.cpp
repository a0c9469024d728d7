// Read by AddressSanitizer in the sanitizer build. At exit LeakSanitizer stops every thread and
// scans its stack and registers; on the JavaScript engine's threads its tracer takes signal 11
// and the check ends in a fatal error whatever the program did. Programs that run the engine are
// checked by AddressSanitizer and UndefinedBehaviorSanitizer without the leak check.
extern "C" const char *__asan_default_options()
{
    return "detect_leaks=0";
}
