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

#include <memory>
#include <mutex>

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
        if (type != QtDebugMsg && type != QtInfoMsg && active) {
            const std::lock_guard guard(active->lock);
            active->warnings.append(message);
        }
        if (previous)
            previous(type, context, message);
    }

    static inline WarningCollector *active = nullptr;
    static inline QtMessageHandler previous = nullptr;
    std::mutex lock;
    QStringList warnings;
};

QList<ViewGallery::ShownText> textsBelow(QQuickItem *root)
{
    QList<ViewGallery::ShownText> texts;
    QList<QQuickItem *> pending{root};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        const QString text = item->property("text").toString();
        if (item->isVisible() && !text.isEmpty() && item->property("font").isValid())
            texts.append({text, item->property("font").value<QFont>()});
        pending.append(item->childItems());
    }
    return texts;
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
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem *>(component.beginCreate(view.engine()->rootContext())));
    if (!root) {
        errors.append(scene.name + QStringLiteral(": ") + component.errorString());
        return {};
    }
    component.setInitialProperties(root.get(), scene.initial);
    root->setParentItem(view.contentItem());
    root->setPosition(QPointF(16, 16));
    component.completeCreate();
    if (scene.whenShown)
        scene.whenShown();
    SceneRenderer::settle();

    ViewGallery::Rendering rendering{folder.filePath(scene.name + QStringLiteral(".png")), {}};
    if (!view.grabWindow().save(rendering.file))
        errors.append(QStringLiteral("not written: ") + rendering.file);
    rendering.texts = textsBelow(view.contentItem());
    return rendering;
}

} // namespace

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
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; });
}

// A missing glyph shows as glyph index 0.
bool missesGlyphs(const ViewGallery::ShownText &shown)
{
    QTextLayout layout(shown.text, shown.font);
    layout.beginLayout();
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
