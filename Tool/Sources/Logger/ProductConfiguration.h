#pragma once

#include <QString>

// The product's identity, read from the main bundle's Info.plist on every call (nothing is
// cached, so a changed Info.plist is seen at once). Safe to call from any thread.

// The compiled-in reverse-DNS identifier: the fallback base, and the unified-log subsystem of
// the shared loggers whatever the Info.plist says.
QString defaultBundleIdentifierBase();

QString bundleIdentifierBase();
QString bundleIdentifier(const QString &suffix);
QString appGroupSuiteName();   // base + ".group": the shared settings suite
QString sharedAccessGroup();   // base + ".Shared": the keychain access group

// The key's value when it is text (also empty text), else empty text.
QString infoPlistString(const QString &key);
QString appVersion();
QString hostAppName();
QString extensionName();

class FileLoggingLocation
{
public:
    // ~/Library/Logs/OrvantaNavello, computed on first use and kept for the life of the process.
    static QString path();

    FileLoggingLocation() = delete;
};
