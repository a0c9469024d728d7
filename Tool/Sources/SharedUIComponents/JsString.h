#pragma once

#include "JavaScriptCoreLibrary.h"

#include <QString>

// A JavaScriptCore string, released when it goes. JavaScriptCore and QString both hold UTF-16, so
// text crosses between them as it is, without a conversion.
class JsString
{
public:
    JsString(const JavaScriptCoreLibrary::Api &js, const QString &text);
    // Takes over a string JavaScriptCore returned with a reference for the caller.
    JsString(const JavaScriptCoreLibrary::Api &js, OpaqueJSString *adopted);
    ~JsString();
    JsString(const JsString &) = delete;
    JsString &operator=(const JsString &) = delete;

    OpaqueJSString *get() const { return string_; }
    QString toQString() const;

private:
    const JavaScriptCoreLibrary::Api &js_;
    OpaqueJSString *string_;
};
