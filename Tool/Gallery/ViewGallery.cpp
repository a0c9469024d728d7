#include "ViewGallery.h"

#include <SharedUIComponents/AsyncCodeBlock.h>
#include <SharedUIComponents/CodeBlock.h>
#include <SharedUIComponents/CopyButton.h>
#include <SharedUIComponents/CustomTextEditor.h>
#include <SharedUIComponents/FontPicker.h>
#include <Toast/ToastController.h>
#include <UpdateChecker/UpdateWindowState.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFontDatabase>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QThread>

#include <functional>
#include <memory>
#include <mutex>

namespace {

const QString chineseFamily = QStringLiteral("Noto Sans CJK SC");

QFont codeFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(13);
    return font;
}

// One view state: the QML of its scene, the objects it shows, and what to do once it is shown.
struct Scene
{
    QString name;
    QByteArray qml;
    QVariantMap initial;
    QSize size;
    std::function<void()> whenShown;
};

QByteArray sceneQml(const QByteArray &body)
{
    return "import QtQuick\nimport Navello.SharedUIComponents\nimport Navello.Toast\n" + body;
}

// Turns of the event loop until the condition holds (or a second has passed), then one more: the
// views settle (posted work, queued toasts) before they are drawn.
void settle(const std::function<bool()> &done = [] { return true; })
{
    QDeadlineTimer deadline(1000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
}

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

ViewGallery::Rendering renderScene(const Scene &scene, const QDir &folder, QStringList &errors)
{
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view.setColor(Qt::white);
    view.resize(scene.size);
    view.show();
    settle([&] { return view.isExposed(); });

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
    settle();

    ViewGallery::Rendering rendering{folder.filePath(scene.name + QStringLiteral(".png")), {}};
    if (!view.grabWindow().save(rendering.file))
        errors.append(QStringLiteral("not written: ") + rendering.file);
    rendering.texts = textsBelow(view.contentItem());
    return rendering;
}

} // namespace

ViewGallery::Result ViewGallery::render(const QString &folderPath)
{
    const QDir folder(folderPath);
    QDir().mkpath(folder.absolutePath());
    WarningCollector collector;
    QObject owner;

    const auto codeBlock = [&](const char *scheme) {
        auto *block = new CodeBlock(&owner);
        block->setCode(QStringLiteral("func greet(name: String) -> String {\n        let greeting = \"你好, \" + name\n        return greeting\n    }"));
        block->setLanguage(QStringLiteral("swift"));
        block->setFirstLinePrecedingSpaceCount(4);
        block->setStartLineIndex(41);
        block->setFont(codeFont());
        block->setColorScheme(QString::fromLatin1(scheme));
        return block;
    };
    const auto suggestion = [&](bool expanded) {
        auto *block = new AsyncCodeBlock(&owner);
        block->setCode(QStringLiteral("let total = items.reduce(0) { sum, item in\n    sum + item.price\n}\n"));
        block->setFont(codeFont());
        block->setLineHeight(20);
        block->setFirstLineIndent(120);
        block->setDimmedCharacterCount(4);
        block->setExpanded(expanded);
        return block;
    };
    auto *hinted = suggestion(false);
    auto *toasts = new ToastController({}, std::chrono::hours(1), &owner);
    auto *copyBefore = new CopyButton(&owner);
    auto *copyAfter = new CopyButton(std::chrono::hours(1), &owner);
    auto *editor = new CustomTextEditor(&owner);
    editor->setFont(codeFont());
    editor->setText(QStringLiteral("解释这段代码\nExplain this code"));
    auto *picker = new FontPicker(&owner);
    picker->setFont(codeFont());

    const auto updateWindow = [&](const std::function<void(UpdateChecker::UpdateWindowState &)> &reach) {
        auto *state = new UpdateChecker::UpdateWindowState(&owner);
        state->offer(QStringLiteral("2.0.0"));
        reach(*state);
        return QVariantMap{{"windowState", QVariant::fromValue(state)}};
    };
    const QByteArray updateWindowQml = "import QtQuick\nimport Navello.UpdateChecker\nContentView {}";

    const QByteArray codeBlockQml = sceneQml("CodeBlockView { width: 560 }");
    const QByteArray suggestionQml = sceneQml("AsyncCodeBlockView {}");
    const QList<Scene> scenes{
        {QStringLiteral("code-block-light"), codeBlockQml, {{"block", QVariant::fromValue(codeBlock("light"))}}, {600, 140}, {}},
        {QStringLiteral("code-block-dark"), sceneQml("Rectangle { width: 570; height: 110; color: '#333333'\n"
                                                     "  required property CodeBlock block\n"
                                                     "  CodeBlockView { block: parent.block; width: 560 } }"),
         {{"block", QVariant::fromValue(codeBlock("dark"))}}, {600, 140}, {}},
        {QStringLiteral("suggestion-collapsed"), suggestionQml, {{"block", QVariant::fromValue(suggestion(false))}}, {520, 80}, {}},
        {QStringLiteral("suggestion-expanded"), suggestionQml, {{"block", QVariant::fromValue(suggestion(true))}}, {520, 120}, {}},
        {QStringLiteral("suggestion-hint"), suggestionQml, {{"block", QVariant::fromValue(hinted)}}, {680, 120},
         [hinted] { hinted->setHovering(true); }},
        {QStringLiteral("toasts"), sceneQml("ToastOverlay { width: 400; height: 200 }"),
         {{"toastController", QVariant::fromValue<QObject *>(toasts)}}, {432, 232},
         [toasts] {
             toasts->toast(QStringLiteral("已复制到剪贴板"), ToastType::info);
             toasts->toast(QStringLiteral("服务未启动，请先按照指引启动服务"), ToastType::warning);
             toasts->toast(QStringLiteral("登录失败：请检查网络情况"), ToastType::error);
             settle([toasts] { return toasts->messages().size() == 3; });
         }},
        {QStringLiteral("copy-button-before"), sceneQml("CopyButtonView {}"), {{"button", QVariant::fromValue(copyBefore)}}, {60, 60}, {}},
        {QStringLiteral("copy-button-after"), sceneQml("CopyButtonView {}"), {{"button", QVariant::fromValue(copyAfter)}}, {60, 60},
         [copyAfter] { copyAfter->press(); }},
        {QStringLiteral("growing-editor"), sceneQml("AutoresizingCustomTextEditorView { width: 360; maxHeight: 80 }"),
         {{"editor", QVariant::fromValue(editor)}}, {400, 130}, {}},
        {QStringLiteral("font-picker-row"), sceneQml("FontPickerView { label: '代码字体' }"), {{"picker", QVariant::fromValue(picker)}},
         {420, 70}, {}},
        {QStringLiteral("divider"), sceneQml("SettingsDivider { width: 360 }"), {}, {400, 60}, {}},
        {QStringLiteral("divider-titled"), sceneQml("SettingsDivider { width: 360; title: '高级设置' }"), {}, {400, 60}, {}},
        {QStringLiteral("update-offer"), updateWindowQml, updateWindow([](auto &) {}), {312, 292}, {}},
        {QStringLiteral("update-downloading"), updateWindowQml,
         updateWindow([](auto &state) { state.applyProgress(QStringLiteral("42%")); }), {312, 292}, {}},
        {QStringLiteral("update-success"), updateWindowQml, updateWindow([](auto &state) { state.finishDownload(true); }), {312, 292}, {}},
        {QStringLiteral("update-failure"), updateWindowQml, updateWindow([](auto &state) { state.finishDownload(false); }), {312, 292}, {}},
        {QStringLiteral("update-up-to-date"), updateWindowQml,
         updateWindow([](auto &state) { state.showUpToDate(QStringLiteral("1.0.0")); }), {312, 292}, {}},
    };

    Result result;
    for (const Scene &scene : scenes)
        result.renderings.append(renderScene(scene, folder, result.warnings));
    result.warnings += collector.take();
    return result;
}
