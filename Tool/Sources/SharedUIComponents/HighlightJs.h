#pragma once

#include "JavaScriptCoreLibrary.h"
#include "JsProtectedValue.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

class HighlightGrammars;

// highlight.js running in JavaScriptCore. Loading it costs far more than one highlight, so each
// thread keeps one loaded engine for its whole life; a call passes everything it needs and leaves
// nothing behind in the engine, so no call sees another's state. A grammar is loaded when a call
// first names it, with the grammars it switches into, so a thread carries only the languages it
// uses.
class HighlightJs
{
public:
    ~HighlightJs();

    // This thread's engine on the process's library, loaded on first use; nothing when the
    // library did not load, the engine could not be made or highlight.js could not be loaded
    // (then never retried on this thread).
    static HighlightJs *forThisThread();
    // An engine on the library, loaded; nothing when it could not be, as above.
    static std::unique_ptr<HighlightJs> loadedOn(const JavaScriptCoreLibrary &library);

    // highlight.js's HTML for the code under the language name; nothing when it threw (an
    // unknown language, a grammar this engine cannot compile). The text "undefined" comes back
    // as it is.
    std::optional<QString> highlightHtml(const QString &code, const QString &language);

private:
    explicit HighlightJs(const JavaScriptCoreLibrary::Api &js);
    bool load();
    // The grammar highlight.js would use for the name, loaded; the name itself when none loads,
    // which highlight.js then rejects as it rejects any unknown language.
    QString loadedGrammarFor(const QString &language);
    bool loadGrammar(const QString &grammar);

    struct ContextRelease
    {
        void operator()(OpaqueJSContext *context) const;
        const JavaScriptCoreLibrary::Api *js;
    };

    const JavaScriptCoreLibrary::Api &js_;
    const HighlightGrammars &grammars_;
    // Declared before the values it holds, so that it goes after them.
    std::unique_ptr<OpaqueJSContext, ContextRelease> context_;
    JsProtectedValue hljs_;
    JsProtectedValue highlight_;
    JsProtectedValue registerLanguage_;
    // Whether each grammar tried so far registered; one this engine cannot parse never does.
    QHash<QString, bool> registered_;
};
