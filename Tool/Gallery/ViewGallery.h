#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

// Renders each state of the shared views and the toast overlay to a PNG of its own, headless
// (offscreen platform, software scene graph), for a look at them and for the tests.
class ViewGallery
{
public:
    struct ShownText
    {
        QString text;
        QFont font;
    };
    struct Rendering
    {
        // Where the PNG was written.
        QString file;
        // Every non-empty text the rendered scene shows.
        QList<ShownText> texts;
    };
    struct Result
    {
        QList<Rendering> renderings;
        // Warnings and errors the views raised while they were built and drawn.
        QStringList warnings;
    };

    // Writes "<state>.png" into the folder, which is made when missing. Needs a GUI application.
    static Result render(const QString &folder);
};
