#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

// How to start a child process: the program, its arguments, and optionally its whole
// environment and its working directory (absent: inherited from this process).
struct LaunchParameters
{
    QString executablePath;
    QStringList arguments;
    std::optional<QProcessEnvironment> environment;
    std::optional<QString> workingDirectory;
};
