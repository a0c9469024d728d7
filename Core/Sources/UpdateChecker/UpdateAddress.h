#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The download address of an announced version, when it is one the updater fetches from: https
// to any host, or http to this machine (127.0.0.0/8, ::1, "localhost"), where no one can listen
// in between.
std::optional<QUrl> updateAddress(const QString &text);
