#pragma once

#include <QFont>
#include <QList>
#include <QRectF>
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
        // Where it is drawn, in the PNG's pixels.
        QRectF area;
    };
    // An image, or a picture drawn by the view (a canvas).
    struct ShownPicture
    {
        // The image's address; for a drawn picture its "name" property.
        QString source;
        QRectF area;
    };
    struct Rendering
    {
        // Where the PNG was written.
        QString file;
        // Every non-empty text the rendered scene shows.
        QList<ShownText> texts;
        // Every picture it shows.
        QList<ShownPicture> pictures;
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
