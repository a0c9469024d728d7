#pragma once

#include <Utils/JsonSupport.h>

#include <QString>
#include <QtGlobal>

// The Language Server Protocol's names of a document: by address, and by address and version.
struct TextDocumentIdentifier
{
    QString uri;

    friend bool operator==(const TextDocumentIdentifier &, const TextDocumentIdentifier &) = default;
};

struct VersionedTextDocumentIdentifier
{
    QString uri;
    qint64 version = 0;

    friend bool operator==(const VersionedTextDocumentIdentifier &, const VersionedTextDocumentIdentifier &) = default;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(TextDocumentIdentifier, uri)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(VersionedTextDocumentIdentifier, uri, version)
