/*
 * A log message with an id; two entries are equal only when both match.
 */
#pragma once

#include <QString>
#include <QUuid>

struct LogEntry
{
    QUuid id;
    QString message;

    friend bool operator==(const LogEntry &, const LogEntry &) = default;
};
