#pragma once

#include <Utils/JsonSupport.h>

#include <QString>
#include <QtGlobal>

// A document as the Language Server Protocol opens it: address, language, version and text.
struct TextDocumentItem
{
    QString uri;
    QString languageId;
    qint64 version = 0;
    QString text;

    friend bool operator==(const TextDocumentItem &, const TextDocumentItem &) = default;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(TextDocumentItem, uri, languageId, version, text)
