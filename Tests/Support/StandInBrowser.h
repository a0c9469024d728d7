#pragma once

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

namespace TestSupport {

// Stands in for xdg-open: a script of that name in a folder of its own, which a test puts first on
// PATH or into the program table. It records every address it is given, prints it on its standard
// output and error (both of which the product must send nowhere) and exits with the status the test
// chose, 0 unless told otherwise. Told to linger, it keeps running, as xdg-open does while it runs
// a browser in the foreground, until the test releases it or the stand-in goes.
class StandInBrowser
{
public:
    StandInBrowser()
    {
        QFile script(program());
        const QByteArray text = R"(#!/bin/sh
here=$(dirname "$0")
echo $$ > "$here/pid"
printf '%s\n' "$1" >> "$here/opened"
printf 'stand-in browser opens %s\n' "$1"
printf 'stand-in browser opens %s\n' "$1" >&2
while [ -e "$here/linger" ]; do sleep 0.02; done
status=$(cat "$here/status" 2>/dev/null)
exit "${status:-0}"
)";
        if (!script.open(QIODevice::WriteOnly) || script.write(text) < 0
            || !script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            ADD_FAILURE() << "cannot write the stand-in browser";
    }
    ~StandInBrowser() { release(); }
    StandInBrowser(const StandInBrowser &) = delete;
    StandInBrowser &operator=(const StandInBrowser &) = delete;

    QString program() const { return file(QStringLiteral("xdg-open")); }
    // The addresses it was given, in order.
    QStringList opened() const
    {
        QFile record(file(QStringLiteral("opened")));
        if (!record.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(record.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    // Whether the last one started has ended and been reaped: the process is gone.
    bool ended() const
    {
        QFile record(file(QStringLiteral("pid")));
        if (!record.open(QIODevice::ReadOnly))
            return false;
        return ::kill(pid_t(record.readAll().trimmed().toLongLong()), 0) != 0 && errno == ESRCH;
    }

    void setExitStatus(int status) { write(QStringLiteral("status"), QByteArray::number(status)); }
    void linger() { write(QStringLiteral("linger"), {}); }
    void release() { QFile::remove(file(QStringLiteral("linger"))); }

    // The environment with the stand-in's folder first on PATH.
    QProcessEnvironment onPath(QProcessEnvironment environment) const
    {
        const QString path = environment.value(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        environment.insert(QStringLiteral("PATH"), folder_.path() + u':' + path);
        return environment;
    }

private:
    QString file(const QString &name) const { return QDir(folder_.path()).filePath(name); }
    void write(const QString &name, const QByteArray &content) const
    {
        QFile target(file(name));
        if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate) || target.write(content) < 0)
            ADD_FAILURE() << "cannot write " << name.toStdString();
    }

    QTemporaryDir folder_;
};

} // namespace TestSupport
