/*
 * Resolves per-user directories from environment variables, falling back to a default when one is
 * unset, empty or relative.
 */
#include "UserDirectories.h"

#include <QDir>

namespace Platform {

namespace {

QString environmentPath(const char *name)
{
    const QString value = qEnvironmentVariable(name);
    // An unset variable reads as an empty string, which is not absolute. Cleaning turns /data//x/
    // into /data/x.
    return QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : QString();
}

} // namespace

QString homeDirectory()
{
    const QString home = environmentPath("HOME");
    return home.isEmpty() ? QDir::homePath() : home;
}

QString configHome()
{
    const QString config = environmentPath("XDG_CONFIG_HOME");
    return config.isEmpty() ? homeDirectory() + QStringLiteral("/.config") : config;
}

QString dataHome()
{
    const QString data = environmentPath("XDG_DATA_HOME");
    return data.isEmpty() ? homeDirectory() + QStringLiteral("/.local/share") : data;
}

} // namespace Platform
