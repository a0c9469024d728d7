#include "HighlightJs.h"

#include "HighlightGrammars.h"
#include "JsString.h"

#include <Logger/Logger.h>

#include <QFile>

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
JSValueRef evaluate(const JavaScriptCoreLibrary::Api &js, JSContextRef context, const QString &script, const QString &url,
                    QString *exceptionText = nullptr)
{
    JSValueRef exception = nullptr;
    const JSValueRef value = js.JSEvaluateScript(context, JsString(js, script).get(), nullptr, JsString(js, url).get(), 1, &exception);
    if (!value && exceptionText && exception) {
        if (JSStringRef text = js.JSValueToStringCopy(context, exception, nullptr))
            *exceptionText = JsString(js, text).toQString();
    }
    return value;
}

JSValueRef property(const JavaScriptCoreLibrary::Api &js, JSContextRef context, JSObjectRef object, const QString &name)
{
    return js.JSObjectGetProperty(context, object, JsString(js, name).get(), nullptr);
}

void setProperty(const JavaScriptCoreLibrary::Api &js, JSContextRef context, JSObjectRef object, const QString &name,
                 JSValueRef value)
{
    js.JSObjectSetProperty(context, object, JsString(js, name).get(), value, kJSPropertyAttributeNone, nullptr);
}

JSValueRef string(const JavaScriptCoreLibrary::Api &js, JSContextRef context, const QString &text)
{
    return js.JSValueMakeString(context, JsString(js, text).get());
}

// The function's result; null when it threw.
JSValueRef call(const JavaScriptCoreLibrary::Api &js, JSContextRef context, const JsProtectedValue &function,
                const JsProtectedValue &self, std::initializer_list<JSValueRef> arguments)
{
    JSValueRef exception = nullptr;
    return js.JSObjectCallAsFunction(context, function.object(), self.object(), arguments.size(), std::data(arguments), &exception);
}

} // namespace

void HighlightJs::ContextRelease::operator()(JSGlobalContextRef context) const
{
    js->JSGlobalContextRelease(context);
}

HighlightJs::HighlightJs(const JavaScriptCoreLibrary::Api &js)
    : js_(js)
    , grammars_(HighlightGrammars::shipped())
    , context_(nullptr, ContextRelease{&js})
{
}

HighlightJs::~HighlightJs() = default;

HighlightJs *HighlightJs::forThisThread()
{
    thread_local const std::unique_ptr<HighlightJs> engine = loadedOn(JavaScriptCoreLibrary::shared());
    return engine.get();
}

std::unique_ptr<HighlightJs> HighlightJs::loadedOn(const JavaScriptCoreLibrary &library)
{
    // The library has said why it did not load.
    if (!library.api())
        return nullptr;
    std::unique_ptr<HighlightJs> made(new HighlightJs(*library.api()));
    if (!made->load())
        return nullptr;
    return made;
}

bool HighlightJs::load()
{
    context_.reset(js_.JSGlobalContextCreate(nullptr));
    if (!context_) {
        Logger::ui().error(QStringLiteral("The JavaScript engine for highlight.js could not be created"));
        return false;
    }
    JSGlobalContextRef context = context_.get();
    // highlight.js reports through the console, whose messages are not the product's.
    evaluate(js_, context, QStringLiteral("var console = { log() {}, info() {}, warn() {}, error() {}, debug() {} };"),
             QStringLiteral("console.js"));

    const std::optional<QString> core = readResource(resourceRoot + QStringLiteral("core.js"));
    if (!core) {
        Logger::ui().error(QStringLiteral("highlight.js is missing from the resources"));
        return false;
    }
    QString exceptionText;
    const JSValueRef hljs = evaluate(js_, context, asModule(*core), QStringLiteral("core.js"), &exceptionText);
    if (!hljs || !js_.JSValueIsObject(context, hljs)) {
        // Out of stack or memory, the exception may not even turn into a text.
        Logger::ui().error(QStringLiteral("highlight.js did not load")
                           + (exceptionText.isEmpty() ? QString() : QStringLiteral(": ") + exceptionText));
        return false;
    }
    hljs_ = JsProtectedValue(js_, context, hljs);
    highlight_ = JsProtectedValue(js_, context, property(js_, context, hljs_.object(), QStringLiteral("highlight")));
    registerLanguage_ = JsProtectedValue(js_, context, property(js_, context, hljs_.object(), QStringLiteral("registerLanguage")));
    // highlight.js detects a language among all registered grammars in the order they were
    // registered, which would be the order this thread happened to need them in; given this list
    // (the order of the resource folder) it tries them in its order and passes over those not
    // loaded.
    JSObjectRef names = js_.JSObjectMakeArray(context, 0, nullptr, nullptr);
    for (qsizetype i = 0; i < grammars_.names().size(); ++i)
        js_.JSObjectSetPropertyAtIndex(context, names, unsigned(i), string(js_, context, grammars_.names()[i]), nullptr);
    JSObjectRef options = js_.JSObjectMake(context, nullptr, nullptr);
    setProperty(js_, context, options, QStringLiteral("languages"), names);
    const JsProtectedValue configure(js_, context, property(js_, context, hljs_.object(), QStringLiteral("configure")));
    call(js_, context, configure, hljs_, {options});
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
    const JsProtectedValue definition(js_, context, source ? evaluate(js_, context, asModule(*source), path) : nullptr);
    const bool registers = definition.object() && js_.JSObjectIsFunction(context, definition.object());
    // Marked before the grammars it switches into, which may lead back to it.
    registered_.insert(grammar, registers);
    if (!registers)
        return false;
    call(js_, context, registerLanguage_, hljs_, {string(js_, context, grammar), definition.get()});
    for (const QString &other : grammars_.subLanguagesOf(grammar))
        loadGrammar(other);
    return true;
}

std::optional<QString> HighlightJs::highlightHtml(const QString &code, const QString &language)
{
    JSGlobalContextRef context = context_.get();
    const QString grammar = loadedGrammarFor(language);
    // Values held only by this frame stay alive: the collector scans the native stack.
    JSObjectRef options = js_.JSObjectMake(context, nullptr, nullptr);
    setProperty(js_, context, options, QStringLiteral("language"), string(js_, context, grammar));
    setProperty(js_, context, options, QStringLiteral("ignoreIllegals"), js_.JSValueMakeBoolean(context, true));
    const JSValueRef result = call(js_, context, highlight_, hljs_, {string(js_, context, code), options});
    if (!result)
        return std::nullopt;
    const JSValueRef value = js_.JSValueIsObject(context, result)
                                 ? property(js_, context, js_.JSValueToObject(context, result, nullptr), QStringLiteral("value"))
                                 : js_.JSValueMakeUndefined(context);
    JSStringRef text = js_.JSValueToStringCopy(context, value, nullptr);
    if (!text)
        return std::nullopt;
    return JsString(js_, text).toQString();
}
