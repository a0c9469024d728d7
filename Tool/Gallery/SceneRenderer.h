#pragma once

#include "ViewGallery.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include <functional>

// Renders view states headless, one PNG each, and collects the warnings raised meanwhile and the
// texts each shows; the galleries of the shared views and of the host's window use it.
class SceneRenderer
{
public:
    // One view state: the QML of its scene, the objects it shows, and what to do once it is shown.
    struct Scene
    {
        QString name;
        QByteArray qml;
        QVariantMap initial;
        QSize size;
        std::function<void()> whenShown;
    };

    SceneRenderer() = delete;

    // Writes "<name>.png" for each scene into the folder, which is made when missing, once every
    // image of the scene has loaded and every canvas has painted. Needs a GUI application.
    static ViewGallery::Result render(const QString &folder, const QList<Scene> &scenes);

    // Turns of the event loop until the condition holds (or a second has passed), then one more:
    // the views settle (posted work, queued toasts) before they are drawn.
    static void settle(const std::function<bool()> &done = [] { return true; });

    // The texts with Chinese characters that the font has no glyph for, as "text (family)".
    static QStringList missingChineseGlyphs(const ViewGallery::Result &result);
    static int chineseTextCount(const ViewGallery::Result &result);
};
