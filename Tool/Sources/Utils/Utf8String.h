#pragma once

#include <QString>
#include <QStringView>

#include <string>
#include <string_view>

// The text as UTF-8, as QString::toStdString gives it. ASCII text, what documents mostly are,
// is narrowed straight into the string in one pass; Qt's conversion would write into a buffer
// sized for three bytes a unit and copy out of it, fresh memory for every large document.
std::string utf8String(QStringView text);

// The text of UTF-8 bytes with every character kept. QString::fromUtf8 takes a byte order mark
// at the start for a mark of the encoding and drops it; in a text decoded from JSON it is one of
// the text's characters (the first of a file's first line, say).
QString textOfUtf8(std::string_view bytes);
