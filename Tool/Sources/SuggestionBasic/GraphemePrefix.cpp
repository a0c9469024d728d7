/*
 * Measures one text followed by changing endings without segmenting all of it again. The
 * constructor splits the text at its last restart and measures the part before it once; count and
 * isBlank then measure only the rest joined with the ending.
 */
#include "GraphemePrefix.h"

#include "Graphemes.h"

namespace {

QString concatenated(QStringView start, QStringView ending)
{
    QString joined;
    joined.reserve(start.size() + ending.size());
    return joined.append(start).append(ending);
}

} // namespace

GraphemePrefix::GraphemePrefix(QStringView text) : text_(text)
{
    const qsizetype restart = Graphemes::lastRestart(text);
    settledCount_ = Graphemes::count(text.first(restart));
    settledBlank_ = Graphemes::isBlank(text.first(restart));
    unsettled_ = text.sliced(restart).toString();
}

QString GraphemePrefix::followedBy(QStringView ending) const
{
    return concatenated(text_, ending);
}

qint64 GraphemePrefix::count(QStringView ending) const
{
    // Joined before counting, since an ending can merge into the last character: "xe" plus a
    // combining accent stays at 2.
    return settledCount_ + Graphemes::count(concatenated(unsettled_, ending));
}

bool GraphemePrefix::isBlank(QStringView ending) const
{
    return settledBlank_ && Graphemes::isBlank(concatenated(unsettled_, ending));
}
