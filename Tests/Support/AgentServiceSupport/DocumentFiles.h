#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace TestSupport {

// Writes a document into the folder, its own folders included, and gives its address.
inline QUrl writeDocument(const QTemporaryDir &folder, const QString &name, const QByteArray &content = "let x = 1\n")
{
    const QString path = folder.filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        ADD_FAILURE() << "cannot write " << path.toStdString();
    file.write(content);
    return QUrl::fromLocalFile(path);
}

} // namespace TestSupport
