#pragma once

#include "AttributedString.h"

#include <QColor>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// A highlight.js stylesheet read for its colours: the base colour of ".hljs" and the colour of each
// token class. Rules made of one element's classes count (".hljs-keyword", ".hljs-title.class_");
// the more classes a rule names the more it weighs, and among equals the later rule wins, as in a
// browser. Other selectors (descendants, elements) are left out.
class HighlightTheme
{
public:
    // The stylesheet shipped under the name ("pojoaque", "light", "dark", "<scenario>-light"...);
    // nothing when there is none. Read once per name and thread.
    static std::optional<HighlightTheme> named(const QString &name);
    static HighlightTheme fromStyleSheet(const QString &css);

    // The colour of text inside spans of these class lists, outermost first: the innermost span
    // with a colour of its own decides, then the base colour.
    std::optional<QColor> colorFor(const QList<QStringList> &spanClasses) const;

    // highlight.js's HTML as text in the font with the theme's colours; nothing when the HTML is
    // not the span-and-entity form highlight.js writes.
    std::optional<AttributedString> attributed(const QString &html, const QFont &font) const;

private:
    struct Rule
    {
        QSet<QString> classes;
        QColor color;
    };

    std::optional<QColor> ownColor(const QStringList &classes) const;

    std::optional<QColor> baseColor_;
    QList<Rule> rules_;
};
