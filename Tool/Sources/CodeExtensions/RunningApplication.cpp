/*
 * Compares an application's bundle identifier with a fixed one and with the main bundle's own.
 */
#include "RunningApplication.h"

#include <Platform/Bundle.h>

namespace {

std::optional<QString> mainBundleIdentifier()
{
    const QVariant identifier = Platform::Bundle::main().infoDictionary().value(QStringLiteral("CFBundleIdentifier"));
    // A missing key gives an invalid QVariant, which also ends here, so absence stays distinct
    // from empty text.
    if (identifier.typeId() != QMetaType::QString)
        return std::nullopt;
    return identifier.toString();
}

} // namespace

bool RunningApplication::isXcode() const
{
    return bundleIdentifier == xcodeBundleIdentifier;
}

bool RunningApplication::isCurrentApplication() const
{
    return bundleIdentifier == mainBundleIdentifier();
}
