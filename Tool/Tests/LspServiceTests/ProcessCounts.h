#pragma once

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace TestSupport {

// The file descriptors this process has open.
inline int openDescriptorCount()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
}

// The processes whose parent is this one, zombies included.
inline int childProcessCount()
{
    const QByteArray parent = QByteArray::number(qint64(::getpid()));
    int count = 0;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces and parentheses, so read after its end.
        const QByteArray line = status.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1] == parent)
            ++count;
    }
    return count;
}

} // namespace TestSupport
