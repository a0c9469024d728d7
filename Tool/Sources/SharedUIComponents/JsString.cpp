#include "JsString.h"

#include <JavaScriptCore/JavaScript.h>

static_assert(sizeof(JSChar) == sizeof(QChar));

JsString::JsString(const QString &text)
    : string_(JSStringCreateWithCharacters(reinterpret_cast<const JSChar *>(text.utf16()), size_t(text.size())))
{
}

JsString::JsString(OpaqueJSString *adopted)
    : string_(adopted)
{
}

JsString::~JsString()
{
    JSStringRelease(string_);
}

QString JsString::toQString() const
{
    return QString(reinterpret_cast<const QChar *>(JSStringGetCharactersPtr(string_)), qsizetype(JSStringGetLength(string_)));
}
