/*
 * Turns a style sheet into colour rules and uses them to turn highlighted HTML into coloured text.
 * Parsing keeps the text colour of each selector made of classes only, with the one for "hljs"
 * alone set aside as the base colour. Rendering walks the HTML once with a stack of open spans,
 * whose classes pick the colour of each run. HTML outside the small subset handled here gives no
 * result instead of a partial one.
 */
#include "HighlightTheme.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

namespace {

QString withoutComments(QString css)
{
    static const QRegularExpression comment(QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption);
    return css.remove(comment);
}

// The classes of a selector that names one element by its classes only (".a.b"); empty otherwise.
QSet<QString> classesOf(const QString &selector)
{
    // ".hljs-title.class_" gives the two classes hljs-title and class_, while ".a .b" or "a:hover"
    // gives none and its rule is dropped.
    static const QRegularExpression compound(QStringLiteral("^(\\.[A-Za-z0-9_-]+)+$"));
    if (!compound.match(selector).hasMatch())
        return {};
    QSet<QString> classes;
    for (const QString &name : selector.split(u'.', Qt::SkipEmptyParts))
        classes.insert(name);
    return classes;
}

std::optional<QColor> colorDeclaration(const QString &block)
{
    // The character required before "color" keeps "background-color" from matching; "{" is allowed
    // because the caller passes the block with its opening brace.
    static const QRegularExpression color(QStringLiteral("(?:^|[;{\\s])color\\s*:\\s*([^;]+)"));
    const QRegularExpressionMatch match = color.match(block);
    if (!match.hasMatch())
        return std::nullopt;
    const QColor parsed = QColor::fromString(match.captured(1).trimmed());
    return parsed.isValid() ? std::optional<QColor>(parsed) : std::nullopt;
}

QString entityOf(QStringView entity)
{
    static const QHash<QString, QString> entities{{QStringLiteral("amp"), QStringLiteral("&")},
                                                  {QStringLiteral("lt"), QStringLiteral("<")},
                                                  {QStringLiteral("gt"), QStringLiteral(">")},
                                                  {QStringLiteral("quot"), QStringLiteral("\"")},
                                                  {QStringLiteral("#x27"), QStringLiteral("'")}};
    // An unknown entity gives an empty string, which attributed() takes as a failure.
    return entities.value(entity.toString());
}

// Where the text's last unpaired surrogate ends; 0 when there is none. A regular expression that
// checks its subject checks it from the offset of the match on, and finds no match where that
// part is not valid UTF-16: checking once here spares that check at every span.
qsizetype validUtf16From(QStringView text)
{
    qsizetype validFrom = 0;
    for (qsizetype index = 0; index < text.size(); ++index) {
        // A proper pair is stepped over whole, so its low half is not taken for a lone one. A lone
        // surrogate at index 4 makes the result 5.
        if (text[index].isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate())
            ++index;
        else if (text[index].isSurrogate())
            validFrom = index + 1;
    }
    return validFrom;
}

} // namespace

std::optional<HighlightTheme> HighlightTheme::named(const QString &name)
{
    // Failed reads are kept too, so a missing theme is looked for once per thread; a cache per
    // thread needs no lock.
    thread_local QHash<QString, std::optional<HighlightTheme>> read;
    const auto found = read.constFind(name);
    if (found != read.cend())
        return *found;
    std::optional<HighlightTheme> theme;
    QFile file(QStringLiteral(":/highlightjs/styles/") + name + QStringLiteral(".css"));
    if (!name.contains(u'/') && file.open(QIODevice::ReadOnly))
        theme = fromStyleSheet(QString::fromUtf8(file.readAll()));
    read.insert(name, theme);
    return theme;
}

HighlightTheme HighlightTheme::fromStyleSheet(const QString &css)
{
    HighlightTheme theme;
    const QStringList blocks = withoutComments(css).split(u'}', Qt::SkipEmptyParts);
    for (const QString &block : blocks) {
        const qsizetype open = block.indexOf(u'{');
        if (open < 0)
            continue;
        const std::optional<QColor> color = colorDeclaration(block.sliced(open));
        if (!color)
            continue;
        for (const QString &selector : block.first(open).split(u',')) {
            const QSet<QString> classes = classesOf(selector.trimmed());
            // A later rule for "hljs" alone replaces the base colour of an earlier one.
            if (classes == QSet<QString>{QStringLiteral("hljs")})
                theme.baseColor_ = color;
            else if (!classes.isEmpty())
                theme.rules_.append(Rule{classes, *color});
        }
    }
    return theme;
}

std::optional<QColor> HighlightTheme::ownColor(const QStringList &classes) const
{
    const QSet<QString> present(classes.cbegin(), classes.cend());
    const Rule *best = nullptr;
    // A rule applies when the span has all its classes. More classes win, and ">=" lets the later
    // of two equal rules win, as in CSS: for a span "a b", ".a.b" beats ".a" wherever it stands.
    for (const Rule &rule : rules_)
        if (present.contains(rule.classes) && (!best || rule.classes.size() >= best->classes.size()))
            best = &rule;
    return best ? std::optional<QColor>(best->color) : std::nullopt;
}

std::optional<QColor> HighlightTheme::colorFor(const QList<QStringList> &spanClasses) const
{
    // The innermost span is asked first; one without a colour of its own takes that of the nearest
    // enclosing span that has one.
    for (auto span = spanClasses.crbegin(); span != spanClasses.crend(); ++span)
        if (std::optional<QColor> color = ownColor(*span))
            return color;
    return baseColor_;
}

std::optional<AttributedString> HighlightTheme::attributed(const QString &html, const QFont &font) const
{
    // "\G" ties the match to the offset passed in, so a stray "<" fails at once instead of finding
    // a span further on.
    static const QRegularExpression openSpan(QStringLiteral("\\G<span class=\"([^\"<>]*)\">"));
    static const QLatin1StringView closeSpan("</span>");
    const qsizetype validFrom = validUtf16From(html);
    AttributedString result;
    QList<QStringList> open;
    QString pending;
    // Must run before the stack of open spans changes, since the pending text takes its colour
    // from the spans open now. For a&lt;<span class="k">if</span> it appends "a<" in the base
    // colour, then "if" in the colour of k.
    const auto flush = [&] {
        result.append(pending, colorFor(open), font);
        pending.clear();
    };
    qsizetype i = 0;
    while (i < html.size()) {
        const QChar character = html[i];
        if (character == u'<') {
            flush();
            if (QStringView(html).sliced(i).startsWith(closeSpan)) {
                if (open.isEmpty())
                    return std::nullopt;
                open.removeLast();
                i += closeSpan.size();
                continue;
            }
            // The match below skips the UTF-16 check, so it may only start where the rest of the
            // text is valid.
            if (i < validFrom)
                return std::nullopt;
            const QRegularExpressionMatch match = openSpan.match(html, i, QRegularExpression::NormalMatch,
                                                                 QRegularExpression::DontCheckSubjectStringMatchOption);
            if (!match.hasMatch())
                return std::nullopt;
            open.append(match.captured(1).split(u' ', Qt::SkipEmptyParts));
            i = match.capturedEnd();
        } else if (character == u'&') {
            const qsizetype end = html.indexOf(u';', i);
            const QString decoded = end < 0 ? QString() : entityOf(QStringView(html).sliced(i + 1, end - i - 1));
            // A "&" without a closing ";" ends here as well, as an empty decoding.
            if (decoded.isEmpty())
                return std::nullopt;
            pending += decoded;
            i = end + 1;
        } else {
            pending += character;
            ++i;
        }
    }
    flush();
    // A span still open at the end means the HTML was cut short or malformed.
    if (!open.isEmpty())
        return std::nullopt;
    return result;
}
