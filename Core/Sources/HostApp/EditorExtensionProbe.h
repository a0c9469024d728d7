#pragma once

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>

// Asks the system's editor-extension registry whether the product's editor extension is enabled.
// The registry is a program of the program table, run with an argument list (no shell); where
// the system has none, as on Linux, the extension counts as not added and nothing is run.
class EditorExtensionProbe
{
public:
    static constexpr std::chrono::milliseconds defaultTimeout{5000};

    EditorExtensionProbe() = delete;

    // The registry's answer: enabled when its text, trimmed of white space and line breaks, is
    // not empty and starts with neither "-" (disabled) nor "?" (unknown). Not UTF-8: not enabled.
    static bool isEnabledOutput(const QByteArray &output);
    // Dot-separated labels of ASCII letters, digits and hyphens, at least two of them.
    static bool isReverseDnsIdentifier(const QString &identifier);

    // False without a registry, for an identifier that is not reverse-DNS text, when the registry
    // cannot be run, and when it has not answered within the time-out (it is then killed).
    static QCoro::Task<bool> isEnabled(QString extensionIdentifier, std::chrono::milliseconds timeout = defaultTimeout);
};
