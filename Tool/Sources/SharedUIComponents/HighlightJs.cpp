#include "HighlightJs.h"

#include "HighlightGrammars.h"
#include "JsString.h"

#include <Logger/Logger.h>

#include <QFile>

#include <JavaScriptCore/JavaScript.h>

#include <initializer_list>
#include <iterator>

namespace {

const QString resourceRoot = QStringLiteral(":/highlightjs/");

std::optional<QString> readResource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

// A CommonJS file evaluated as a function body, so its module.exports comes back as the value.
QString asModule(const QString &source)
{
    return QStringLiteral("(function () { var module = { exports: {} }; var exports = module.exports;\n") + source
           + QStringLiteral("\nreturn module.exports; })()");
}

// The script's value; null when it threw, with the exception's text in the description when one
// is asked for.
JSValueRef evaluate(JSContextRef context, const QString &script, const QString &url, QString *exceptionText = nullptr)
{
    JSValueRef exception = nullptr;
    const JSValueRef value = JSEvaluateScript(context, JsString(script).get(), nullptr, JsString(url).get(), 1, &exception);
    if (!value && exceptionText && exception) {
        if (JSStringRef text = JSValueToStringCopy(context, exception, nullptr))
            *exceptionText = JsString(text).toQString();
    }
    return value;
}

JSValueRef property(JSContextRef context, JSObjectRef object, const QString &name)
{
    return JSObjectGetProperty(context, object, JsString(name).get(), nullptr);
}

void setProperty(JSContextRef context, JSObjectRef object, const QString &name, JSValueRef value)
{
    JSObjectSetProperty(context, object, JsString(name).get(), value, kJSPropertyAttributeNone, nullptr);
}

JSValueRef string(JSContextRef context, const QString &text)
{
    return JSValueMakeString(context, JsString(text).get());
}

// The function's result; null when it threw.
JSValueRef call(JSContextRef context, const JsProtectedValue &function, const JsProtectedValue &self,
                std::initializer_list<JSValueRef> arguments)
{
    JSValueRef exception = nullptr;
    return JSObjectCallAsFunction(context, function.object(), self.object(), arguments.size(), std::data(arguments), &exception);
}

} // namespace

void HighlightJs::ContextRelease::operator()(JSGlobalContextRef context) const
{
    JSGlobalContextRelease(context);
}

HighlightJs::HighlightJs()
    : grammars_(HighlightGrammars::shipped())
{
}

HighlightJs::~HighlightJs() = default;

HighlightJs *HighlightJs::forThisThread()
{
    struct Slot
    {
        std::unique_ptr<HighlightJs> loaded;
        bool tried = false;
    };
    thread_local Slot slot;
    if (!slot.tried) {
        slot.tried = true;
        std::unique_ptr<HighlightJs> made(new HighlightJs());
        if (made->load())
            slot.loaded = std::move(made);
    }
    return slot.loaded.get();
}

bool HighlightJs::load()
{
    context_.reset(JSGlobalContextCreate(nullptr));
    if (!context_) {
        Logger::ui().error(QStringLiteral("The JavaScript engine for highlight.js could not be created"));
        return false;
    }
    JSGlobalContextRef context = context_.get();
    // highlight.js reports through the console, whose messages are not the product's.
    evaluate(context, QStringLiteral("var console = { log() {}, info() {}, warn() {}, error() {}, debug() {} };"),
             QStringLiteral("console.js"));

    const std::optional<QString> core = readResource(resourceRoot + QStringLiteral("core.js"));
    if (!core) {
        Logger::ui().error(QStringLiteral("highlight.js is missing from the resources"));
        return false;
    }
    QString exceptionText;
    const JSValueRef hljs = evaluate(context, asModule(*core), QStringLiteral("core.js"), &exceptionText);
    if (!hljs || !JSValueIsObject(context, hljs)) {
        // Out of stack or memory, the exception may not even turn into a text.
        Logger::ui().error(QStringLiteral("highlight.js did not load")
                           + (exceptionText.isEmpty() ? QString() : QStringLiteral(": ") + exceptionText));
        return false;
    }
    hljs_ = JsProtectedValue(context, hljs);
    highlight_ = JsProtectedValue(context, property(context, hljs_.object(), QStringLiteral("highlight")));
    registerLanguage_ = JsProtectedValue(context, property(context, hljs_.object(), QStringLiteral("registerLanguage")));
    // highlight.js detects a language among all registered grammars in the order they were
    // registered, which would be the order this thread happened to need them in; given this list
    // (the order of the resource folder) it tries them in its order and passes over those not
    // loaded.
    JSObjectRef names = JSObjectMakeArray(context, 0, nullptr, nullptr);
    for (qsizetype i = 0; i < grammars_.names().size(); ++i)
        JSObjectSetPropertyAtIndex(context, names, unsigned(i), string(context, grammars_.names()[i]), nullptr);
    JSObjectRef options = JSObjectMake(context, nullptr, nullptr);
    setProperty(context, options, QStringLiteral("languages"), names);
    const JsProtectedValue configure(context, property(context, hljs_.object(), QStringLiteral("configure")));
    call(context, configure, hljs_, {options});
    return true;
}

QString HighlightJs::loadedGrammarFor(const QString &language)
{
    for (const QString &candidate : grammars_.candidatesFor(language)) {
        if (!registered_.contains(candidate))
            loadGrammar(candidate);
        if (registered_.value(candidate))
            return candidate;
    }
    return language;
}

bool HighlightJs::loadGrammar(const QString &grammar)
{
    const auto known = registered_.constFind(grammar);
    if (known != registered_.cend())
        return *known;
    JSGlobalContextRef context = context_.get();
    const QString path = resourceRoot + QStringLiteral("languages/") + grammar + QStringLiteral(".js");
    const std::optional<QString> source = readResource(path);
    // A grammar that does not evaluate to its definition is left out; its language then falls back
    // to plain text.
    const JsProtectedValue definition(context, source ? evaluate(context, asModule(*source), path) : nullptr);
    const bool registers = definition.object() && JSObjectIsFunction(context, definition.object());
    // Marked before the grammars it switches into, which may lead back to it.
    registered_.insert(grammar, registers);
    if (!registers)
        return false;
    call(context, registerLanguage_, hljs_, {string(context, grammar), definition.get()});
    for (const QString &other : grammars_.subLanguagesOf(grammar))
        loadGrammar(other);
    return true;
}

std::optional<QString> HighlightJs::highlightHtml(const QString &code, const QString &language)
{
    JSGlobalContextRef context = context_.get();
    const QString grammar = loadedGrammarFor(language);
    // Values held only by this frame stay alive: the collector scans the native stack.
    JSObjectRef options = JSObjectMake(context, nullptr, nullptr);
    setProperty(context, options, QStringLiteral("language"), string(context, grammar));
    setProperty(context, options, QStringLiteral("ignoreIllegals"), JSValueMakeBoolean(context, true));
    const JSValueRef result = call(context, highlight_, hljs_, {string(context, code), options});
    if (!result)
        return std::nullopt;
    const JSValueRef value = JSValueIsObject(context, result)
                                 ? property(context, JSValueToObject(context, result, nullptr), QStringLiteral("value"))
                                 : JSValueMakeUndefined(context);
    JSStringRef text = JSValueToStringCopy(context, value, nullptr);
    if (!text)
        return std::nullopt;
    return JsString(text).toQString();
}
