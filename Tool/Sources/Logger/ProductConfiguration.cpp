/*
 * Looks up the product's names and identifiers in the main bundle's Info.plist and derives the
 * suffixed identifiers from one base. The lookups go through infoPlistText(), which supplies the
 * fallback; only the base has compiled-in text to fall back on.
 */
#include "ProductConfiguration.h"

#include <Platform/Bundle.h>
#include <Platform/UserDirectories.h>

namespace {

// Step by step as the Info.plist lookup is defined: no dictionary, a missing key or a value
// that is not text all give the fallback.
QString infoPlistText(const QString &key, const QString &fallback)
{
    const QVariantMap info = Platform::Bundle::main().infoDictionary();
    const auto value = info.constFind(key);
    // The type is tested because QVariant would turn a number into text: 5 would come back as "5"
    // instead of the fallback.
    if (value == info.cend() || value->typeId() != QMetaType::QString)
        return fallback;
    return value->toString();
}

} // namespace

QString defaultBundleIdentifierBase()
{
    return QStringLiteral(NAVELLO_DEFAULT_BUNDLE_IDENTIFIER_BASE);
}

QString bundleIdentifierBase()
{
    return infoPlistText(QStringLiteral("BUNDLE_IDENTIFIER_BASE"), defaultBundleIdentifierBase());
}

QString bundleIdentifier(const QString &suffix)
{
    // No separator is added, so the suffix brings its own dot: "org.example" and ".group" give
    // "org.example.group".
    return bundleIdentifierBase() + suffix;
}

QString appGroupSuiteName()
{
    return bundleIdentifier(QStringLiteral(".group"));
}

QString sharedAccessGroup()
{
    return bundleIdentifier(QStringLiteral(".Shared"));
}

QString infoPlistString(const QString &key)
{
    return infoPlistText(key, QString());
}

QString appVersion()
{
    return infoPlistString(QStringLiteral("APP_VERSION"));
}

QString hostAppName()
{
    return infoPlistString(QStringLiteral("HOST_APP_NAME"));
}

QString extensionName()
{
    return infoPlistString(QStringLiteral("EXTENSION_NAME"));
}

QString FileLoggingLocation::path()
{
    // Only the path is put together here; the folder is not created.
    static const QString folder = Platform::homeDirectory() + QStringLiteral("/Library/Logs/OrvantaNavello");
    return folder;
}
