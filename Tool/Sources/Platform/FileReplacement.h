#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace Platform {

// Writes a file whole: a finished copy made beside it (owner-only) is renamed over the path. So a
// reader never meets half a file, and a link at the path is replaced rather than written through:
// what a link leads to belongs to whoever made it. QSaveFile follows links.
class FileReplacement
{
public:
    // Nothing when written, else why not.
    static std::optional<QString> write(const QString &path, const QByteArray &content);
};

} // namespace Platform
