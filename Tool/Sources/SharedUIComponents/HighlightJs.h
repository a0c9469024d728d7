#pragma once

#include <QHash>
#include <QJSValue>
#include <QString>

#include <memory>
#include <optional>

class HighlightGrammars;
class QJSEngine;

// highlight.js running in a QJSEngine. Loading it costs far more than one highlight, so each thread
// keeps one loaded engine for its whole life; a call passes everything it needs and leaves nothing
// behind in the engine, so no call sees another's state. A grammar is loaded when a call first
// names it, with the grammars it switches into: the engine's collector marks everything loaded
// at each collection, about once per highlight, so a thread carries only the languages it uses.
class HighlightJs
{
public:
    ~HighlightJs();

    // This thread's engine, loaded on first use; nothing when highlight.js could not be loaded
    // (then never retried on this thread).
    static HighlightJs *forThisThread();

    // highlight.js's HTML for the code under the language name; nothing when it threw (an
    // unknown language, a grammar this engine cannot compile). The text "undefined" comes back
    // as it is.
    std::optional<QString> highlightHtml(const QString &code, const QString &language);

private:
    HighlightJs();
    bool load();
    // The grammar highlight.js would use for the name, loaded; the name itself when none loads,
    // which highlight.js then rejects as it rejects any unknown language.
    QString loadedGrammarFor(const QString &language);
    bool loadGrammar(const QString &grammar);

    const HighlightGrammars &grammars_;
    std::unique_ptr<QJSEngine> engine_;
    QJSValue hljs_;
    QJSValue highlight_;
    // Kept alive only to raise the engine's collection threshold (see load()).
    QJSValue ballast_;
    QJSValue registerLanguage_;
    // Whether each grammar tried so far registered; one this engine cannot parse never does.
    QHash<QString, bool> registered_;
};
