#include "ViewGallery.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>

// view-gallery [folder]: renders every view state to <folder>/<state>.png (default: "gallery" in
// the working folder) and prints the files and any warning of the views.
int main(int argc, char **argv)
{
    // The views remember a shown hint in the settings; the gallery keeps that out of the user's.
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gallery");

    const ViewGallery::Result result = ViewGallery::render(folder);
    QTextStream out(stdout);
    for (const ViewGallery::Rendering &rendering : result.renderings)
        out << QDir::toNativeSeparators(rendering.file) << '\n';
    QTextStream err(stderr);
    for (const QString &warning : result.warnings)
        err << warning << '\n';
    return result.warnings.isEmpty() ? 0 : 1;
}
