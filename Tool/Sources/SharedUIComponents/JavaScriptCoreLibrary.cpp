/*
 * Opens a shared library by file name, looks up the listed C functions in it and publishes them as
 * one table of pointers, or keeps a text saying what went wrong. The constructor does all of this
 * work, so nothing is looked up later. Callers reach the common instance through shared() and test
 * api() for null before using a function.
 */
#include "JavaScriptCoreLibrary.h"

#include <Logger/Logger.h>

#include <QLibrary>
#include <QStringList>

#include <type_traits>

JavaScriptCoreLibrary::JavaScriptCoreLibrary(const QString &fileName)
{
    // The library stays loaded when this QLibrary goes: the engine's threads outlive any owner.
    QLibrary library(fileName);
    if (library.load()) {
        Api api;
        QStringList missing;
        // The pointer type is deduced from the member, so the untyped address is cast without
        // spelling out a signature. A name that is not found is collected rather than ending the
        // search, so one message can list them all.
        const auto resolve = [&](auto &function, const char *name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
            if (!function)
                missing.append(QString::fromLatin1(name));
        };
// The member and the symbol share their name, which is written once.
#define NAVELLO_RESOLVE(function) resolve(api.function, #function)
        NAVELLO_RESOLVE(JSGlobalContextCreate);
        NAVELLO_RESOLVE(JSGlobalContextRelease);
        NAVELLO_RESOLVE(JSEvaluateScript);
        NAVELLO_RESOLVE(JSStringCreateWithCharacters);
        NAVELLO_RESOLVE(JSStringRelease);
        NAVELLO_RESOLVE(JSStringGetCharactersPtr);
        NAVELLO_RESOLVE(JSStringGetLength);
        NAVELLO_RESOLVE(JSValueProtect);
        NAVELLO_RESOLVE(JSValueUnprotect);
        NAVELLO_RESOLVE(JSValueIsObject);
        NAVELLO_RESOLVE(JSValueToObject);
        NAVELLO_RESOLVE(JSValueToStringCopy);
        NAVELLO_RESOLVE(JSValueMakeString);
        NAVELLO_RESOLVE(JSValueMakeBoolean);
        NAVELLO_RESOLVE(JSValueMakeUndefined);
        NAVELLO_RESOLVE(JSObjectMake);
        NAVELLO_RESOLVE(JSObjectMakeArray);
        NAVELLO_RESOLVE(JSObjectGetProperty);
        NAVELLO_RESOLVE(JSObjectSetProperty);
        NAVELLO_RESOLVE(JSObjectSetPropertyAtIndex);
        NAVELLO_RESOLVE(JSObjectIsFunction);
        NAVELLO_RESOLVE(JSObjectCallAsFunction);
#undef NAVELLO_RESOLVE
        // The table is published only when complete, so a non-null api() means none of its
        // pointers needs a check of its own.
        if (missing.isEmpty())
            api_ = api;
        else
            errorString_ = library.fileName() + QStringLiteral(" lacks ") + missing.join(QStringLiteral(", "));
    } else {
        errorString_ = library.errorString();
    }
    if (!api_)
        Logger::ui().error(QStringLiteral("The JavaScript engine's library did not load: ") + errorString_);
}

const JavaScriptCoreLibrary &JavaScriptCoreLibrary::shared()
{
    // A failed load is kept as well, so later calls do not try again.
    static const JavaScriptCoreLibrary library(QStringLiteral("libjavascriptcoregtk-4.1.so.0"));
    return library;
}
