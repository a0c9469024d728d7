#pragma once

#include <QLocale>
#include <QStringList>

// The English name of every ISO 639 language the platform knows, sorted; languages without a
// name are left out.
QStringList availableLanguageNames();

// The name the locale gives its own language; empty when it has none.
QString languageName(const QLocale &locale);
