#pragma once

#include <QString>
#include <QVariantMap>

namespace Platform {

// A macOS-style application bundle: <name>.app/Contents/{Info.plist, MacOS, Resources,
// Applications}. The main bundle is the one the running executable sits in.
class Bundle
{
public:
    explicit Bundle(QString bundlePath);

    // The bundle of the running executable (Contents/MacOS or Contents/Applications); for an
    // executable outside any bundle, its own folder, which then has no Info.plist.
    static Bundle main();
    // Makes main() answer with the given bundle until called again with an empty path.
    static void setMainBundlePath(const QString &bundlePath);

    QString bundlePath() const { return path_; }
    QString contentsPath() const;
    QString resourcesPath() const;
    QString infoPlistPath() const;

    // The Info.plist dictionary, read anew on every call; empty when there is none.
    QVariantMap infoDictionary() const;

private:
    QString path_;
};

} // namespace Platform
