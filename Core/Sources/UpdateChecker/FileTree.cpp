#include "FileTree.h"

#include <QFile>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

bool removeTree(const QString &path)
{
    const fs::path root(QFile::encodeName(path).toStdString());
    std::error_code error;
    // A folder its owner may not write (a read-only folder from an archive, or one an older
    // version left) keeps its entries from being removed: each folder is opened to its owner
    // before the walk enters it. Links are not followed, so nothing they lead to changes.
    if (fs::is_directory(fs::symlink_status(root, error))) {
        const auto openToOwner = [&error](const fs::path &folder) {
            fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, error);
        };
        openToOwner(root);
        for (fs::recursive_directory_iterator entry(root, error), end; !error && entry != end; entry.increment(error)) {
            if (entry->symlink_status(error).type() == fs::file_type::directory)
                openToOwner(entry->path());
        }
    }
    // What could not be opened shows in the removal's own outcome.
    error.clear();
    fs::remove_all(root, error);
    return !error;
}
