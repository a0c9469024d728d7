#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The download address of an announced version, when it is one the updater fetches from: https
// to any host, or http to this machine (127.0.0.0/8, ::1, "localhost"), where no one can listen
// in between. The text is read strictly.
std::optional<QUrl> updateAddress(const QString &text);
// The same rule for an address already read, such as a redirection's target.
std::optional<QUrl> updateAddress(const QUrl &url);
