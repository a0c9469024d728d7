#include "HighlightJs.h"

#include <Logger/Logger.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJSEngine>
#include <QJSValue>
#include <QLoggingCategory>

#include <mutex>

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
    QJSValue hljs = engine_->evaluate(asModule(*core), QStringLiteral("core.js"));
    if (hljs.isError() || !hljs.isObject()) {
        Logger::ui().error(QStringLiteral("highlight.js did not load: ") + hljs.toString());
        return false;
    }
    engine_->globalObject().setProperty(QStringLiteral("hljs"), hljs);

    QJSValue registerLanguage = hljs.property(QStringLiteral("registerLanguage"));
    QDirIterator grammars(resourceRoot + QStringLiteral("languages"), {QStringLiteral("*.js")}, QDir::Files);
    while (grammars.hasNext()) {
        const QString path = grammars.next();
        std::optional<QString> source = readResource(path);
        // A grammar written with patterns this engine cannot parse is left out; its language then
        // falls back to plain text.
        QJSValue grammar = source ? engine_->evaluate(asModule(*source), path) : QJSValue();
        if (!grammar.isCallable())
            continue;
        registerLanguage.callWithInstance(hljs, {QFileInfo(path).completeBaseName(), grammar});
    }
    return true;
}

std::optional<QString> HighlightJs::highlightHtml(const QString &code, const QString &language)
{
    QJSValue options = engine_->newObject();
    options.setProperty(QStringLiteral("language"), language);
    options.setProperty(QStringLiteral("ignoreIllegals"), true);
    QJSValue hljs = engine_->globalObject().property(QStringLiteral("hljs"));
    QJSValue result = hljs.property(QStringLiteral("highlight")).callWithInstance(hljs, {code, options});
    if (result.isError() || engine_->hasError()) {
        engine_->catchError();
        return std::nullopt;
    }
    return result.property(QStringLiteral("value")).toString();
}
