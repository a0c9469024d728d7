/*
 * Owns one engine string reference, made from a QString or handed over, and gives it back in the
 * destructor.
 */
#include "JsString.h"

static_assert(sizeof(JSChar) == sizeof(QChar));

JsString::JsString(const JavaScriptCoreLibrary::Api &js, const QString &text)
    : js_(js)
    , string_(js.JSStringCreateWithCharacters(reinterpret_cast<const JSChar *>(text.utf16()), size_t(text.size())))
{
}

JsString::JsString(const JavaScriptCoreLibrary::Api &js, OpaqueJSString *adopted)
    : js_(js)
    , string_(adopted)
{
}

JsString::~JsString()
{
    js_.JSStringRelease(string_);
}

QString JsString::toQString() const
{
    // The text is copied with its explicit length, so the result outlives this object and may
    // contain null characters.
    return QString(reinterpret_cast<const QChar *>(js_.JSStringGetCharactersPtr(string_)), qsizetype(js_.JSStringGetLength(string_)));
}
