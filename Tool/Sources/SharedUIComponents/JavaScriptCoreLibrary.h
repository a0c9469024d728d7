#pragma once

#include <QString>

#include <JavaScriptCore/JavaScript.h>

#include <optional>

// JavaScriptCore's C API, loaded at run time instead of linked: a machine without the library
// still starts the program, and its code blocks stay plain.
class JavaScriptCoreLibrary
{
public:
    // The functions the highlighter calls, under their C names.
    struct Api
    {
        decltype(&::JSGlobalContextCreate) JSGlobalContextCreate = nullptr;
        decltype(&::JSGlobalContextRelease) JSGlobalContextRelease = nullptr;
        decltype(&::JSEvaluateScript) JSEvaluateScript = nullptr;
        decltype(&::JSStringCreateWithCharacters) JSStringCreateWithCharacters = nullptr;
        decltype(&::JSStringRelease) JSStringRelease = nullptr;
        decltype(&::JSStringGetCharactersPtr) JSStringGetCharactersPtr = nullptr;
        decltype(&::JSStringGetLength) JSStringGetLength = nullptr;
        decltype(&::JSValueProtect) JSValueProtect = nullptr;
        decltype(&::JSValueUnprotect) JSValueUnprotect = nullptr;
        decltype(&::JSValueIsObject) JSValueIsObject = nullptr;
        decltype(&::JSValueToObject) JSValueToObject = nullptr;
        decltype(&::JSValueToStringCopy) JSValueToStringCopy = nullptr;
        decltype(&::JSValueMakeString) JSValueMakeString = nullptr;
        decltype(&::JSValueMakeBoolean) JSValueMakeBoolean = nullptr;
        decltype(&::JSValueMakeUndefined) JSValueMakeUndefined = nullptr;
        decltype(&::JSObjectMake) JSObjectMake = nullptr;
        decltype(&::JSObjectMakeArray) JSObjectMakeArray = nullptr;
        decltype(&::JSObjectGetProperty) JSObjectGetProperty = nullptr;
        decltype(&::JSObjectSetProperty) JSObjectSetProperty = nullptr;
        decltype(&::JSObjectSetPropertyAtIndex) JSObjectSetPropertyAtIndex = nullptr;
        decltype(&::JSObjectIsFunction) JSObjectIsFunction = nullptr;
        decltype(&::JSObjectCallAsFunction) JSObjectCallAsFunction = nullptr;
    };

    // Loads the library file and resolves every function of the API; when that fails, says why
    // in one log line.
    explicit JavaScriptCoreLibrary(const QString &fileName);

    // The system's library, loaded once per process on first use.
    static const JavaScriptCoreLibrary &shared();

    // Null when the library or one of its functions is missing.
    const Api *api() const { return api_ ? &*api_ : nullptr; }
    // Why the library did not load; empty when it did.
    const QString &errorString() const { return errorString_; }

private:
    std::optional<Api> api_;
    QString errorString_;
};
