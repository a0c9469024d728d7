#pragma once

#include <QString>
#include <QStringView>

// One annotation an editor shows on a line, for example "error:main:12 cannot find x".
struct LineAnnotation
{
    QString type;
    // As the annotation text gives it (not shifted to zero-based).
    qint64 line = 0;
    QString message;

    // Reads "<kind ...>:<dropped>:<[+-]digits><message>". A text that does not follow that form
    // becomes, untrimmed, the message of an annotation with an empty kind and line 0.
    static LineAnnotation parse(QStringView text);
};
