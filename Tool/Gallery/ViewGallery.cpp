/*
 * Builds the objects behind each view state, pairs them with a snippet of QML and hands the list
 * to SceneRenderer. States that can be set up beforehand are put into their objects while the list
 * is built; those that need a living view are reached in a callback once the scene is shown. One
 * local owner holds all the objects until rendering is over.
 */
#include "ViewGallery.h"

#include "SceneRenderer.h"

#include <SharedUIComponents/AsyncCodeBlock.h>
#include <SharedUIComponents/CodeBlock.h>
#include <SharedUIComponents/CopyButton.h>
#include <SharedUIComponents/CustomTextEditor.h>
#include <SharedUIComponents/FontPicker.h>
#include <Toast/ToastController.h>
#include <UpdateChecker/UpdateWindowState.h>

#include <QFontDatabase>

namespace {

// The size is fixed in pixels, so that it does not follow the system font's size or the screen's
// resolution.
QFont codeFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(13);
    return font;
}

// The body follows the imports directly and must hold exactly one root object.
QByteArray sceneQml(const QByteArray &body)
{
    return "import QtQuick\nimport Navello.SharedUIComponents\nimport Navello.Toast\n" + body;
}

} // namespace

ViewGallery::Result ViewGallery::render(const QString &folder)
{
    using Scene = SceneRenderer::Scene;
    // Parent of the objects made below. The scenes keep plain pointers to them, which stay valid
    // because rendering finishes before this function returns.
    QObject owner;

    const auto codeBlock = [&](const char *scheme) {
        auto *block = new CodeBlock(&owner);
        // The first line comes without its indentation, while the later ones keep theirs: 8, 8 and
        // 4 spaces. The count of 4 set below supplies what was cut from the first.
        block->setCode(QStringLiteral("func greet(name: String) -> String {\n        let greeting = \"你好, \" + name\n        return greeting\n    }"));
        block->setLanguage(QStringLiteral("swift"));
        block->setFirstLinePrecedingSpaceCount(4);
        block->setStartLineIndex(41);
        block->setFont(codeFont());
        block->setColorScheme(QString::fromLatin1(scheme));
        return block;
    };
    // Each call makes a new block, so expanding or hovering one scene's block leaves the other
    // scenes alone.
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
    // Kept in a variable because the scene needs it twice, as the view's property and in the
    // callback that sets the hovering.
    auto *hinted = suggestion(false);
    // An hour is far longer than the waits of a scene, each limited to about a second, so this
    // time does not run out before the picture is taken.
    auto *toasts = new ToastController({}, std::chrono::hours(1), &owner);
    auto *copyBefore = new CopyButton(&owner);
    auto *copyAfter = new CopyButton(std::chrono::hours(1), &owner);
    auto *editor = new CustomTextEditor(&owner);
    editor->setFont(codeFont());
    editor->setText(QStringLiteral("解释这段代码\nExplain this code"));
    auto *picker = new FontPicker(&owner);
    picker->setFont(codeFont());

    // Every state starts from the same offer and is then moved on by the callback. This happens
    // while the list is built, so the view meets the state already reached.
    const auto updateWindow = [&](const std::function<void(UpdateChecker::UpdateWindowState &)> &reach) {
        auto *state = new UpdateChecker::UpdateWindowState(&owner);
        state->offer(QStringLiteral("2.0.0"));
        reach(*state);
        return QVariantMap{{"windowState", QVariant::fromValue(state)}};
    };
    // Has its own imports, since this view comes from another module than the ones sceneQml brings
    // in.
    const QByteArray updateWindowQml = "import QtQuick\nimport Navello.UpdateChecker\nContentView {}";

    const QByteArray codeBlockQml = sceneQml("CodeBlockView { width: 560 }");
    const QByteArray suggestionQml = sceneQml("AsyncCodeBlockView {}");
    // Each entry gives name, QML, initial properties, window size and callback. The size must
    // leave room for the root's offset of 16: the toast overlay of 400 by 200 gets 432 by 232,
    // which is 16 on each side.
    const QList<Scene> scenes{
        {QStringLiteral("code-block-light"), codeBlockQml, {{"block", QVariant::fromValue(codeBlock("light"))}}, {600, 140}, {}},
        {QStringLiteral("code-block-dark"), sceneQml("Rectangle { width: 570; height: 110; color: '#333333'\n"
                                                     "  required property CodeBlock block\n"
                                                     "  CodeBlockView { block: parent.block; width: 560 } }"),
         {{"block", QVariant::fromValue(codeBlock("dark"))}}, {600, 140}, {}},
        {QStringLiteral("suggestion-collapsed"), suggestionQml, {{"block", QVariant::fromValue(suggestion(false))}}, {520, 80}, {}},
        {QStringLiteral("suggestion-expanded"), suggestionQml, {{"block", QVariant::fromValue(suggestion(true))}}, {520, 120}, {}},
        {QStringLiteral("suggestion-hint"), suggestionQml, {{"block", QVariant::fromValue(hinted)}}, {520, 120},
         [hinted] { hinted->setHovering(true); }},
        {QStringLiteral("toasts"), sceneQml("ToastOverlay { width: 400; height: 200 }"),
         {{"toastController", QVariant::fromValue<QObject *>(toasts)}}, {432, 232},
         [toasts] {
             toasts->toast(QStringLiteral("已复制到剪贴板"), ToastType::info);
             toasts->toast(QStringLiteral("服务未启动，请先按照指引启动服务"), ToastType::warning);
             toasts->toast(QStringLiteral("登录失败：请检查网络情况"), ToastType::error);
             // Waits until all three messages are listed before the picture is taken; after a
             // second the rendering goes on regardless.
             SceneRenderer::settle([toasts] { return toasts->messages().size() == 3; });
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

    return SceneRenderer::render(folder, scenes);
}
