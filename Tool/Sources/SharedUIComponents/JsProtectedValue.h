#pragma once

#include "JavaScriptCoreLibrary.h"

// A JavaScriptCore value kept from the collector while this object lives; it must go before its
// context does.
class JsProtectedValue
{
public:
    JsProtectedValue() = default;
    JsProtectedValue(const JavaScriptCoreLibrary::Api &js, const OpaqueJSContext *context, const OpaqueJSValue *value);
    ~JsProtectedValue();
    JsProtectedValue(JsProtectedValue &&other) noexcept;
    JsProtectedValue &operator=(JsProtectedValue &&other) noexcept;

    const OpaqueJSValue *get() const { return value_; }
    // The value as an object, or null when it is none.
    OpaqueJSValue *object() const;

private:
    void release();

    const JavaScriptCoreLibrary::Api *js_ = nullptr;
    const OpaqueJSContext *context_ = nullptr;
    const OpaqueJSValue *value_ = nullptr;
};
