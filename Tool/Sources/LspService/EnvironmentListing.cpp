/*
 * Turns a listing of NAME=value lines into a process environment.
 */
#include "EnvironmentListing.h"

#include <QString>

QProcessEnvironment parseEnvironmentListing(const QByteArray &output)
{
    QProcessEnvironment environment;
    const QString text = QString::fromLocal8Bit(output);
    for (QStringView line : QStringView(text).split(u'\n')) {
        const qsizetype separator = line.indexOf(u'=');
        if (separator < 0)
            continue;
        const QStringView name = line.first(separator).trimmed();
        // For "A=" the slice starts at the line's end and is empty, so A is inserted with an empty
        // value.
        if (!name.isEmpty())
            environment.insert(name.toString(), line.sliced(separator + 1).trimmed().toString());
    }
    return environment;
}
