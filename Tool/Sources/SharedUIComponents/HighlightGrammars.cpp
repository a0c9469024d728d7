/*
 * Loads a JSON catalogue from the resources into lookup tables and answers from them which
 * grammars a language name may mean and which others a grammar needs. The tables are filled once,
 * on the first call of shipped(), and only read afterwards. Lookups that find nothing give empty
 * lists rather than errors.
 */
#include "HighlightGrammars.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QStringList stringsOf(const QJsonValue &value)
{
    QStringList strings;
    for (const QJsonValue &entry : value.toArray())
        strings.append(entry.toString());
    return strings;
}

} // namespace

const HighlightGrammars &HighlightGrammars::shipped()
{
    static const HighlightGrammars grammars = [] {
        HighlightGrammars read;
        QFile catalogue(QStringLiteral(":/highlightjs/grammars.json"));
        // A catalogue that cannot be opened or parsed leaves every table empty, so no name has a
        // candidate.
        const QJsonArray entries =
            catalogue.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(catalogue.readAll()).array() : QJsonArray();
        for (const QJsonValue &value : entries) {
            const QJsonObject entry = value.toObject();
            const QString name = entry.value(QStringLiteral("name")).toString();
            read.names_.append(name);
            // Prepending puts later claimants first: when x and then y claim an alias, its list is
            // y, x.
            for (const QString &alias : stringsOf(entry.value(QStringLiteral("aliases"))))
                read.aliasClaimants_[alias].prepend(name);
            read.subLanguages_.insert(name, stringsOf(entry.value(QStringLiteral("subLanguages"))));
            if (entry.value(QStringLiteral("detectsAmongAll")).toBool())
                read.detectingAmongAll_.append(name);
        }
        return read;
    }();
    return grammars;
}

QStringList HighlightGrammars::candidatesFor(const QString &language) const
{
    // highlight.js looks names up in lower case.
    const QString key = language.toLower();
    QStringList candidates;
    if (subLanguages_.contains(key))
        candidates.append(key);
    candidates += aliasClaimants_.value(key);
    return candidates;
}

QStringList HighlightGrammars::subLanguagesOf(const QString &grammar) const
{
    return detectingAmongAll_.contains(grammar) ? names_ : subLanguages_.value(grammar);
}
