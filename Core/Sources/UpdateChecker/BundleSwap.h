#pragma once

#include <QString>

#include <functional>

// Replaces the installed bundle with a new one in two halves. `stage` does everything that can
// fail for want of room or rights while the product still runs: the new bundle is copied whole
// beside the installed one and the copy checked. What remains for `swapIn`, once the product has
// quit, are two renames in one folder, each of which can be undone by `swapBack`.
//
// Every function blocks on the files; call them off the event loop's thread, one at a time.
class BundleSwap
{
public:
    // Renames a folder, as rename(2) does.
    using MoveFolder = std::function<bool(const QString &from, const QString &to)>;

    BundleSwap(QString appPath, MoveFolder moveFolder);

    QString appPath() const { return appPath_; }
    // Where the installed bundle waits while the new one takes its place.
    QString asidePath() const { return aside_; }

    // Copies the new bundle beside the installed one; empty on success, else why not, with
    // nothing left behind.
    QString stage(const QString &newBundle);
    // Moves the installed bundle aside and the staged one into its place; empty on success.
    // On failure the installed bundle is back in its place, unless `isOldBundleStuckAside()`.
    QString swapIn();
    // After `swapIn`: moves the new bundle out and the installed one back; false when the
    // installed one could not be put back.
    bool swapBack();
    // Whether a failed swap left the installed bundle at `asidePath()`, with nothing in its place.
    bool isOldBundleStuckAside() const { return oldAside_ && !swapped_; }
    // After `swapIn`: the new bundle is known to start, so the old one is of no more use.
    void commit();
    // Removes what the swap left beside the bundle: the staged copy, or the new bundle moved back
    // out, and the old bundle once committed; the paths that could not be removed.
    QStringList removeLeftovers();

    // When the product runs from an old bundle set aside beside the bundle's path (a rollback
    // could not put it back), moves it back into place; what is there instead, which never
    // started, goes aside as a staged copy for `leftoversBeside`.
    struct Restoration
    {
        // Where the old bundle was; empty when the product does not run from one.
        QString from;
        bool moved = false;
    };
    Restoration restoreStranded(const QString &runningBundle);

    // The folders an interrupted swap can leave beside a bundle at this path: only those of the
    // names it gives.
    static QStringList leftoversBeside(const QString &appPath);
    // The installed bundle's path for a bundle at this path: the path itself, or for an old
    // bundle set aside beside it ("<name>.app.old-<id>"), the path it was set aside from.
    static QString installedPathOf(const QString &bundlePath);

private:
    QString appPath_;
    MoveFolder moveFolder_;
    QString staged_;
    QString aside_;
    bool hadInstalledBundle_ = false;
    bool oldAside_ = false;
    bool swapped_ = false;
    bool committed_ = false;
};
