#include "LineAnnotation.h"

#include <optional>

namespace {

struct Parts
{
    QStringView kind;
    qint64 line = 0;
    QStringView rest;
};

std::optional<Parts> split(QStringView text)
{
    const qsizetype firstColon = text.indexOf(u':');
    if (firstColon < 0)
        return std::nullopt;
    // The part between the two colons is read and dropped.
    const qsizetype secondColon = text.indexOf(u':', firstColon + 1);
    if (secondColon < 0)
        return std::nullopt;

    qsizetype end = secondColon + 1;
    if (end < text.size() && (text[end] == u'+' || text[end] == u'-'))
        ++end;
    const qsizetype digitsStart = end;
    while (end < text.size() && text[end] >= u'0' && text[end] <= u'9')
        ++end;
    if (end == digitsStart)
        return std::nullopt;

    bool fits = false;
    const qint64 line = text.sliced(secondColon + 1, end - secondColon - 1).toLongLong(&fits);
    if (!fits)
        return std::nullopt;
    return Parts{text.first(firstColon), line, text.sliced(end)};
}

QString kindOf(QStringView part)
{
    // Only U+0020 separates the words of the kind; other white space stays inside a word and is
    // trimmed afterwards.
    for (QStringView word : part.tokenize(u' ', Qt::SkipEmptyParts))
        return word.trimmed().toString();
    return part.trimmed().toString();
}

} // namespace

LineAnnotation LineAnnotation::parse(QStringView text)
{
    const std::optional<Parts> parts = split(text);
    if (!parts)
        return {QString(), 0, text.toString()};
    return {kindOf(parts->kind), parts->line, parts->rest.trimmed().toString()};
}
