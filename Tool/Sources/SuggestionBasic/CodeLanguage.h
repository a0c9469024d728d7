#pragma once

#include "LanguageIdentifier.h"

#include <nlohmann/json_fwd.hpp>

#include <QList>
#include <QString>
#include <QUrl>

// The language of a document: a built-in language identifier, another language known only by
// its name, or plain text. Travels as its raw value; equality and hashing go by the raw value
// alone, so other("swift") equals builtIn(swift).
class CodeLanguage
{
public:
    enum class Kind { builtIn, other, plaintext };

    // Plain text.
    CodeLanguage() = default;
    static CodeLanguage builtIn(LanguageIdentifier identifier);
    static CodeLanguage other(QString name);
    static CodeLanguage plaintext() { return {}; }

    // An identifier text gives that identifier, "txt" and "" give plain text, anything else
    // another language of that name. Never fails.
    static CodeLanguage fromRawValue(const QString &rawValue);
    // By the file's extension (the text after the last "." of the file name), compared with case
    // distinct; an extension outside the table goes through fromRawValue.
    static CodeLanguage fromFileUrl(const QUrl &fileUrl);

    // The built-in languages in table order, then plain text.
    static QList<CodeLanguage> allCases();
    static QString identifierText(LanguageIdentifier identifier);

    Kind kind() const { return kind_; }
    // Meaningful for builtIn only.
    LanguageIdentifier identifier() const { return identifier_; }
    QString rawValue() const;

    friend bool operator==(const CodeLanguage &left, const CodeLanguage &right) { return left.rawValue() == right.rawValue(); }

private:
    Kind kind_ = Kind::plaintext;
    LanguageIdentifier identifier_ = LanguageIdentifier::abap;
    QString name_;
};

size_t qHash(const CodeLanguage &language, size_t seed = 0) noexcept;

void to_json(nlohmann::json &json, const CodeLanguage &language);
void from_json(const nlohmann::json &json, CodeLanguage &language);
