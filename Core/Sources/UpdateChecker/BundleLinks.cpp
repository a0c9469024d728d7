#include "BundleLinks.h"

#include <QFile>

#include <deque>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// As many links as Linux follows in one path before it gives up (MAXSYMLINKS).
constexpr int linksFollowedAtMost = 40;

fs::path fromQString(const QString &path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

} // namespace

bool BundleLinks::leadsInside(const QString &folder, const QString &path)
{
    const fs::path root = fromQString(folder);
    const fs::path start = fromQString(path);
    if (start.is_absolute())
        return false;
    // The components below the root of the place reached so far, and those still to take.
    std::vector<fs::path> reached;
    std::deque<fs::path> ahead(start.begin(), start.end());
    int followed = 0;
    while (!ahead.empty()) {
        const fs::path part = std::move(ahead.front());
        ahead.pop_front();
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (reached.empty())
                return false;
            reached.pop_back();
            continue;
        }
        fs::path here = root;
        for (const fs::path &component : reached)
            here /= component;
        here /= part;
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(here, error))) {
            reached.push_back(part);
            continue;
        }
        const fs::path target = fs::read_symlink(here, error);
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
