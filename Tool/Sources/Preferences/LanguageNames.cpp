/*
 * Takes language names from QLocale's own tables, either for all languages or for one locale's
 * language.
 */
#include "LanguageNames.h"

#include <algorithm>

QStringList availableLanguageNames()
{
    QStringList names;
    // Starts after AnyLanguage and C, which name no real language, and includes LastLanguage
    // itself.
    for (int language = QLocale::C + 1; language <= QLocale::LastLanguage; ++language) {
        const auto value = QLocale::Language(language);
        if (QLocale::languageToCode(value, QLocale::ISO639).isEmpty())
            continue;
        const QString name = QLocale::languageToString(value);
        if (!name.isEmpty())
            names.append(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

QString languageName(const QLocale &locale)
{
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
        return QString();
    return locale.nativeLanguageName();
}
