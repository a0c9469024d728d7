#include "HighlightJs.h"

#include "HighlightGrammars.h"

#include <Logger/Logger.h>

#include <QFile>
#include <QJSEngine>
#include <QJsonArray>
#include <QLoggingCategory>

#include <mutex>

namespace {

const QString resourceRoot = QStringLiteral(":/highlightjs/");
constexpr int ballastLength = 1024 * 1024;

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

// highlight.js uses variables of its closures before the line that declares them, which is sound
// JavaScript, yet the engine's compiler warns about each use, some hundred lines per load. Those
// lines say nothing about the product, so the compiler's category is off while highlight.js loads.
class QuietCompiler
{
public:
    QuietCompiler()
    {
        lock_.lock();
        previous = QLoggingCategory::installFilter(&filter);
    }
    ~QuietCompiler()
    {
        QLoggingCategory::installFilter(previous);
        lock_.unlock();
    }

private:
    static void filter(QLoggingCategory *category)
    {
        if (previous)
            previous(category);
        if (qstrcmp(category->categoryName(), "qt.qml.compiler") == 0)
            category->setEnabled(QtWarningMsg, false);
    }

    static inline QLoggingCategory::CategoryFilter previous = nullptr;
    static inline std::mutex lock_;
};

} // namespace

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
    const QuietCompiler quiet;
    engine_ = std::make_unique<QJSEngine>();
    // highlight.js reports through the console, which a bare engine lacks; its messages are not
    // the product's.
    engine_->evaluate(QStringLiteral("var console = { log() {}, info() {}, warn() {}, error() {}, debug() {} };"));

    std::optional<QString> core = readResource(resourceRoot + QStringLiteral("core.js"));
    if (!core) {
        Logger::ui().error(QStringLiteral("highlight.js is missing from the resources"));
        return false;
    }
    // This engine refuses an object literal's "__proto__: null" member; the object only serves as
    // a frozen namespace, so the member can go.
    core->replace(QStringLiteral("__proto__: null,"), QString());
    hljs_ = engine_->evaluate(asModule(*core), QStringLiteral("core.js"));
    if (hljs_.isError() || !hljs_.isObject()) {
        Logger::ui().error(QStringLiteral("highlight.js did not load: ") + hljs_.toString());
        return false;
    }
    // The engine collects whenever the string data made since its last collection passes a limit,
    // which it sets from the string data still alive after a collection and never lets it fall
    // below 128 KiB. A highlight makes megabytes of short-lived strings: with only a few grammars
    // loaded that meant some twenty collections per highlight. A string held for the engine's
    // life, about the size of every grammar's strings, keeps the limit at a few megabytes, and a
    // collection marks it as one object.
    ballast_ = engine_->evaluate(QStringLiteral("' '.repeat(%1)").arg(ballastLength));
    highlight_ = hljs_.property(QStringLiteral("highlight"));
    registerLanguage_ = hljs_.property(QStringLiteral("registerLanguage"));
    // highlight.js detects a language among all registered grammars in the order they were
    // registered, which would be the order this thread happened to need them in; given this list
    // (the order of the resource folder) it tries them in its order and passes over those not
    // loaded.
    QJSValue options = engine_->newObject();
    options.setProperty(QStringLiteral("languages"), engine_->toScriptValue(QJsonArray::fromStringList(grammars_.names())));
    hljs_.property(QStringLiteral("configure")).callWithInstance(hljs_, {options});
    return true;
}

QString HighlightJs::loadedGrammarFor(const QString &language)
{
    for (const QString &candidate : grammars_.candidatesFor(language)) {
        if (!registered_.contains(candidate)) {
            const QuietCompiler quiet;
            loadGrammar(candidate);
        }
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
    const QString path = resourceRoot + QStringLiteral("languages/") + grammar + QStringLiteral(".js");
    std::optional<QString> source = readResource(path);
    // A grammar written with patterns this engine cannot parse is left out; its language then falls
    // back to plain text.
    QJSValue definition = source ? engine_->evaluate(asModule(*source), path) : QJSValue();
    const bool registers = definition.isCallable();
    // Marked before the grammars it switches into, which may lead back to it.
    registered_.insert(grammar, registers);
    if (!registers)
        return false;
    registerLanguage_.callWithInstance(hljs_, {grammar, definition});
    for (const QString &other : grammars_.subLanguagesOf(grammar))
        loadGrammar(other);
    return true;
}

std::optional<QString> HighlightJs::highlightHtml(const QString &code, const QString &language)
{
    const QString grammar = loadedGrammarFor(language);
    QJSValue options = engine_->newObject();
    options.setProperty(QStringLiteral("language"), grammar);
    options.setProperty(QStringLiteral("ignoreIllegals"), true);
    QJSValue result = highlight_.callWithInstance(hljs_, {code, options});
    if (result.isError() || engine_->hasError()) {
        engine_->catchError();
        return std::nullopt;
    }
    return result.property(QStringLiteral("value")).toString();
}
