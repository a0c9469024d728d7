#pragma once

#include <QString>
#include <QUrl>

// How the agent names a document: "file://" and the plain path, not percent-encoded.
QString documentUri(const QUrl &fileURL);
