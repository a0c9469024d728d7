#pragma once

#include <QString>

#include <memory>
#include <optional>

class QJSEngine;

// highlight.js running in a QJSEngine. Loading it (the core and every grammar) costs far more than
// one highlight, so each thread keeps one loaded engine for its whole life; a call passes
// everything it needs and leaves nothing behind in the engine, so no call sees another's state.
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
    HighlightJs() = default;
    bool load();

    std::unique_ptr<QJSEngine> engine_;
};
