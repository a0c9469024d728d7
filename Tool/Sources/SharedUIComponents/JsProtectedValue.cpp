#include "JsProtectedValue.h"

#include <JavaScriptCore/JavaScript.h>

#include <utility>

JsProtectedValue::JsProtectedValue(JSContextRef context, JSValueRef value)
    : context_(context)
    , value_(value)
{
    if (value_)
        JSValueProtect(context_, value_);
}

JsProtectedValue::~JsProtectedValue()
{
    release();
}

JsProtectedValue::JsProtectedValue(JsProtectedValue &&other) noexcept
    : context_(std::exchange(other.context_, nullptr))
    , value_(std::exchange(other.value_, nullptr))
{
}

JsProtectedValue &JsProtectedValue::operator=(JsProtectedValue &&other) noexcept
{
    if (this != &other) {
        release();
        context_ = std::exchange(other.context_, nullptr);
        value_ = std::exchange(other.value_, nullptr);
    }
    return *this;
}

JSObjectRef JsProtectedValue::object() const
{
    return value_ && JSValueIsObject(context_, value_) ? JSValueToObject(context_, value_, nullptr) : nullptr;
}

void JsProtectedValue::release()
{
    if (value_)
        JSValueUnprotect(context_, value_);
    value_ = nullptr;
}
