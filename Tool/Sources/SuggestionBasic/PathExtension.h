#pragma once

#include <QString>
#include <QUrl>

// The text after the last "." of the address's last path component; empty when it has none.
QString pathExtension(const QUrl &url);
