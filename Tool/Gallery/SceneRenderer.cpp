/*
 * Draws each scene in a window of its own, saves a grab of it as a PNG and records the texts and
 * pictures it showed with their positions. For each scene, render builds the root item, lets the
 * event loop settle, waits for images and canvases, then grabs the window and walks its visible
 * items. A message handler installed for the whole run gathers warnings, which end up in the same
 * list as the scenes' own errors. The two glyph queries work afterwards on the recorded texts and
 * fonts alone.
 */
#include "SceneRenderer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFontInfo>
#include <QGlyphRun>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTextLayout>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

// Running out of time is not reported, so a caller that must know has to test its condition again.
// With the default condition the loop body never runs and only the final pass over the events
// happens.
void SceneRenderer::settle(const std::function<bool()> &done)
{
    QDeadlineTimer deadline(1000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
}

namespace {

// The warnings raised while the gallery runs, from any thread.
class WarningCollector
{
public:
    WarningCollector()
    {
        // Set before the handler is installed, so that the first message already finds a
        // collector. The destructor goes the other way round and puts the old handler back first.
        active = this;
        previous = qInstallMessageHandler(&handle);
    }
    ~WarningCollector()
    {
        qInstallMessageHandler(previous);
        active = nullptr;
    }

    QStringList take()
    {
        const std::lock_guard guard(lock);
        return std::move(warnings);
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        // Debug and info messages are not collected, but they are still passed on below like the
        // others.
        if (type != QtDebugMsg && type != QtInfoMsg && active) {
            const std::lock_guard guard(active->lock);
            active->warnings.append(message);
        }
        // Called after the lock is released, so the earlier handler never runs while the list is
        // locked.
        if (previous)
            previous(type, context, message);
    }

    static inline WarningCollector *active = nullptr;
    static inline QtMessageHandler previous = nullptr;
    std::mutex lock;
    QStringList warnings;
};

// The visible items below the root, in tree order.
QList<QQuickItem *> visibleItemsBelow(QQuickItem *root)
{
    QList<QQuickItem *> visible;
    QList<QQuickItem *> pending{root};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (!item->isVisible())
            continue;
        visible.append(item);
        // Children go to the end of the queue, so items come out level by level: a root with
        // children A and B, where A holds C, gives root, A, B, C. A hidden item is dropped
        // together with its whole subtree.
        pending.append(item->childItems());
    }
    return visible;
}

QRectF sceneArea(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

bool isImage(const QQuickItem *item)
{
    // Asks by class name because the class is private to Qt Quick and has no public header.
    return item->inherits("QQuickImageBase");
}

bool isCanvas(const QQuickItem *item)
{
    return item->inherits("QQuickCanvasItem");
}

// Images may load in later turns of the event loop, and a canvas gets its drawing surface in a
// later turn than the one that made it and paints only in the frame after: the picture waits for
// every image to have loaded (or failed) and every canvas to be available, then for a frame drawn
// after that.
void awaitPictures(QQuickView &view)
{
    constexpr int loading = 2; // QQuickImageBase::Loading
    SceneRenderer::settle([&] {
        const QList<QQuickItem *> items = visibleItemsBelow(view.contentItem());
        return std::none_of(items.begin(), items.end(), [](const QQuickItem *item) {
            return (isImage(item) && item->property("status").toInt() == loading) || (isCanvas(item) && !item->property("available").toBool());
        });
    });
    // Atomic because frameSwapped may be emitted on the render thread, and a lambda connected
    // without a context object runs on the emitting thread.
    std::atomic<bool> swapped = false;
    const QMetaObject::Connection connection = QObject::connect(&view, &QQuickWindow::frameSwapped, [&] { swapped = true; });
    // Asks for a new frame, since a scene that has come to rest might otherwise never swap again
    // and the wait would last its full second.
    view.update();
    SceneRenderer::settle([&] { return swapped.load(); });
    // The lambda refers to a local variable, so the connection must not outlive this function.
    QObject::disconnect(connection);
}

void collectShown(QQuickItem *root, ViewGallery::Rendering &rendering)
{
    for (QQuickItem *item : visibleItemsBelow(root)) {
        // An item without such a property yields an invalid variant and so an empty string.
        // Requiring a font as well leaves out items that have a text property but no font to draw
        // it with.
        const QString text = item->property("text").toString();
        if (!text.isEmpty() && item->property("font").isValid())
            rendering.texts.append({text, item->property("font").value<QFont>(), sceneArea(item)});
        if (isImage(item) && !item->property("source").toUrl().isEmpty())
            rendering.pictures.append({item->property("source").toUrl().toString(), sceneArea(item)});
        else if (isCanvas(item))
            rendering.pictures.append({item->property("name").toString(), sceneArea(item)});
    }
}

ViewGallery::Rendering renderScene(const SceneRenderer::Scene &scene, const QDir &folder, QStringList &errors)
{
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view.setColor(Qt::white);
    view.resize(scene.size);
    view.show();
    SceneRenderer::settle([&] { return view.isExposed(); });

    QQmlComponent component(view.engine());
    component.setData(scene.qml, QUrl(QStringLiteral("qrc:/gallery/") + scene.name + QStringLiteral(".qml")));
    // Creation is split in two so that the initial properties, required ones included, and the
    // parent item are in place before completeCreate runs. The root is declared after the view and
    // is therefore destroyed before it.
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem *>(component.beginCreate(view.engine()->rootContext())));
    if (!root) {
        errors.append(scene.name + QStringLiteral(": ") + component.errorString());
        return {};
    }
    component.setInitialProperties(root.get(), scene.initial);
    root->setParentItem(view.contentItem());
    // Leaves a margin of 16 at the left and top; an item at (0, 0) in the root is recorded at (16,
    // 16).
    root->setPosition(QPointF(16, 16));
    component.completeCreate();
    // Runs on the completed scene, before the settling, so that changes it triggers are still in
    // the picture.
    if (scene.whenShown)
        scene.whenShown();
    SceneRenderer::settle();
    awaitPictures(view);

    ViewGallery::Rendering rendering{folder.filePath(scene.name + QStringLiteral(".png")), {}, {}};
    // A failed save adds an error, but the rendering is still returned with its texts and
    // pictures.
    if (!view.grabWindow().save(rendering.file))
        errors.append(QStringLiteral("not written: ") + rendering.file);
    collectShown(view.contentItem(), rendering);
    return rendering;
}

} // namespace

// A scene that cannot be created still contributes an empty rendering, so renderings keep the
// order and number of the scenes.
ViewGallery::Result SceneRenderer::render(const QString &folderPath, const QList<Scene> &scenes)
{
    const QDir folder(folderPath);
    QDir().mkpath(folder.absolutePath());
    WarningCollector collector;
    ViewGallery::Result result;
    for (const Scene &scene : scenes)
        result.renderings.append(renderScene(scene, folder, result.warnings));
    result.warnings += collector.take();
    return result;
}

namespace {

bool hasChinese(const QString &text)
{
    // Compares single UTF-16 units with U+4E00 to U+9FFF. 你 (U+4F60) counts, while the full-width
    // comma (U+FF0C) and characters stored as surrogate pairs do not.
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; });
}

// A missing glyph shows as glyph index 0.
bool missesGlyphs(const ViewGallery::ShownText &shown)
{
    QTextLayout layout(shown.text, shown.font);
    layout.beginLayout();
    // Glyph runs exist only for lines that were created, so lines are made until the text is used
    // up.
    while (layout.createLine().isValid()) {
    }
    layout.endLayout();
    for (const QGlyphRun &run : layout.glyphRuns()) {
        if (run.glyphIndexes().contains(0u))
            return true;
    }
    return false;
}

} // namespace

QStringList SceneRenderer::missingChineseGlyphs(const ViewGallery::Result &result)
{
    QStringList missing;
    for (const ViewGallery::Rendering &rendering : result.renderings) {
        for (const ViewGallery::ShownText &shown : rendering.texts) {
            // The whole text is checked once it contains a Chinese character, so a missing glyph
            // for another character in it is reported too.
            if (hasChinese(shown.text) && missesGlyphs(shown))
                missing.append(shown.text + QStringLiteral(" (") + QFontInfo(shown.font).family() + u')');
        }
    }
    return missing;
}

int SceneRenderer::chineseTextCount(const ViewGallery::Result &result)
{
    int count = 0;
    for (const ViewGallery::Rendering &rendering : result.renderings)
        count += int(std::count_if(rendering.texts.cbegin(), rendering.texts.cend(), [](const ViewGallery::ShownText &shown) { return hasChinese(shown.text); }));
    return count;
}
