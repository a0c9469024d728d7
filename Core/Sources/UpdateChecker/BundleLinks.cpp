#include "BundleLinks.h"

#include <QFile>

#include <deque>
#include <filesystem>
#include <system_error>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// As many links as Linux follows in one path before it gives up (MAXSYMLINKS).
constexpr int linksFollowedAtMost = 40;

fs::path fromQString(const QString &path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

// Asked of the system directly: a std::filesystem::path made of a long path would be parsed into
// its components for every component on the way.
bool isSymlink(const std::string &path)
{
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

} // namespace

bool BundleLinks::leadsInside(const QString &folder, const QString &path)
{
    const fs::path root = fromQString(folder);
    const fs::path start = fromQString(path);
    if (start.is_absolute())
        return false;
    // The place reached so far as one path, kept ready for the next component (the root and then
    // each component below it followed by a separator, as joining them would give), and where
    // that path ended before each of the components.
    std::string reached = root.has_filename() ? root.native() + fs::path::preferred_separator : root.native();
    std::vector<std::size_t> reachedEnds;
    std::deque<fs::path> ahead(start.begin(), start.end());
    int followed = 0;
    while (!ahead.empty()) {
        const fs::path part = std::move(ahead.front());
        ahead.pop_front();
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (reachedEnds.empty())
                return false;
            reached.resize(reachedEnds.back());
            reachedEnds.pop_back();
            continue;
        }
        const std::size_t end = reached.size();
        reached += part.native();
        if (!isSymlink(reached)) {
            reached += fs::path::preferred_separator;
            reachedEnds.push_back(end);
            continue;
        }
        std::error_code error;
        const fs::path target = fs::read_symlink(reached, error);
        reached.resize(end);
        if (error || target.is_absolute() || ++followed > linksFollowedAtMost)
            return false;
        ahead.insert(ahead.begin(), target.begin(), target.end());
    }
    return true;
}

QString BundleLinks::problemIn(const QString &folder)
{
    const fs::path root = fromQString(folder);
    std::error_code error;
    for (fs::recursive_directory_iterator entry(root, error), end; !error && entry != end; entry.increment(error)) {
        if (!entry->is_symlink(error))
            continue;
        const fs::path link = entry->path().lexically_relative(root);
        // Only the bundle is installed: a link in it that reaches a folder beside it would, once
        // installed, lead beside the installed bundle.
        const fs::path bundle = *link.begin();
        const bool inside = link == bundle ? leadsInside(folder, QFile::decodeName(link.c_str()))
                                           : leadsInside(QFile::decodeName((root / bundle).c_str()),
                                                         QFile::decodeName(link.lexically_relative(bundle).c_str()));
        if (!inside)
            return QStringLiteral("a link outside the bundle: ") + QFile::decodeName(link.c_str());
    }
    if (error)
        return QStringLiteral("the extracted folder cannot be read: ") + QString::fromStdString(error.message());
    return {};
}
