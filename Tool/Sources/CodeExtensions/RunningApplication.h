#pragma once

#include <QString>

#include <optional>

// A running application: on this platform, a process that owns the session-bus name equal to its
// bundle identifier.
struct RunningApplication
{
    std::optional<QString> bundleIdentifier;

    static constexpr QStringView xcodeBundleIdentifier = u"com.apple.dt.Xcode";

    // The bundle identifier is exactly Xcode's (case included).
    bool isXcode() const;
    // The bundle identifier equals the main bundle's; both absent count as equal.
    bool isCurrentApplication() const;
};
