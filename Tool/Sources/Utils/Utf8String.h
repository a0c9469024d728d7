#pragma once

#include <QStringView>

#include <string>

// The text as UTF-8, as QString::toStdString gives it. ASCII text, what documents mostly are,
// is narrowed straight into the string in one pass; Qt's conversion would write into a buffer
// sized for three bytes a unit and copy out of it, fresh memory for every large document.
std::string utf8String(QStringView text);
