#pragma once

#include <QString>
#include <QStringList>

#include <ostream>

// Readable failure messages for the Qt types the tests compare.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList &list, std::ostream *out)
{
    *out << '[';
    for (qsizetype index = 0; index < list.size(); ++index) {
        if (index > 0)
            *out << ", ";
        PrintTo(list[index], out);
    }
    *out << ']';
}
