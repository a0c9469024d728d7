#pragma once

#include <QString>

// Texts cut by user-perceived characters (grapheme clusters) rather than UTF-16 units.
namespace GraphemeText {

// The first `count` characters (all of the text when it is shorter).
QString first(const QString &text, qsizetype count);
// The text without its first `count` characters (nothing when it is not longer).
QString dropFirst(const QString &text, qsizetype count);
qsizetype count(const QString &text);

} // namespace GraphemeText
