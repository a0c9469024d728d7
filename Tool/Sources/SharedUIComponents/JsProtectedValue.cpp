/*
 * Pairs each protect call with one unprotect, and hands that duty over on a move so that it is
 * carried out once.
 */
#include "JsProtectedValue.h"

#include <utility>

JsProtectedValue::JsProtectedValue(const JavaScriptCoreLibrary::Api &js, JSContextRef context, JSValueRef value)
    : js_(&js)
    , context_(context)
    , value_(value)
{
    if (value_)
        js_->JSValueProtect(context_, value_);
}

JsProtectedValue::~JsProtectedValue()
{
    release();
}

// The source is left with a null value, so its destructor unprotects nothing.
JsProtectedValue::JsProtectedValue(JsProtectedValue &&other) noexcept
    : js_(std::exchange(other.js_, nullptr))
    , context_(std::exchange(other.context_, nullptr))
    , value_(std::exchange(other.value_, nullptr))
{
}

JsProtectedValue &JsProtectedValue::operator=(JsProtectedValue &&other) noexcept
{
    if (this != &other) {
        // The value held so far must be unprotected before its pointers are overwritten, or it
        // would stay protected.
        release();
        js_ = std::exchange(other.js_, nullptr);
        context_ = std::exchange(other.context_, nullptr);
        value_ = std::exchange(other.value_, nullptr);
    }
    return *this;
}

JSObjectRef JsProtectedValue::object() const
{
    // A default or moved-from object has a null js_, so value_ is tested before the table is used.
    return value_ && js_->JSValueIsObject(context_, value_) ? js_->JSValueToObject(context_, value_, nullptr) : nullptr;
}

void JsProtectedValue::release()
{
    if (value_)
        js_->JSValueUnprotect(context_, value_);
    value_ = nullptr;
}
