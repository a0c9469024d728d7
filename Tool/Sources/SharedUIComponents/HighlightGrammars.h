#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The highlight.js grammars shipped in the resources, known without evaluating them (a catalogue
// written at build time): which grammar a language name or alias stands for, and which grammars a
// grammar highlights parts of its code in.
class HighlightGrammars
{
public:
    // The shipped grammars, read once per process.
    static const HighlightGrammars &shipped();

    // Every grammar's name, in the order the package's index registers them all up front: that
    // order settles an alias two grammars claim (the later one) and the order in which
    // highlight.js tries grammars when it detects a language among all.
    const QStringList &names() const { return names_; }

    // The grammars that may stand for a language name or alias in any letter case, the one
    // highlight.js prefers first: a grammar of that name, then the grammars claiming the alias, the
    // later one first. Only the first of them that loads counts.
    QStringList candidatesFor(const QString &language) const;

    // The grammars a grammar's code may switch into, every grammar when it detects the language of
    // a part among all of them.
    QStringList subLanguagesOf(const QString &grammar) const;

private:
    QStringList names_;
    QHash<QString, QStringList> aliasClaimants_;
    QHash<QString, QStringList> subLanguages_;
    QStringList detectingAmongAll_;
};
