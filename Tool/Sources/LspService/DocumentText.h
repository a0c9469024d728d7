#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

// The whole text of the file at the address, read as UTF-8 on a worker thread so that a large
// or slow file never holds up the event loop. Throws LspServiceError (documentUnreadable) when
// the file cannot be read or its bytes are not valid UTF-8.
QCoro::Task<QString> readDocumentText(QUrl fileURL);
