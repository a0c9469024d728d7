/*
 * Shows small QML views in a test window and checks that a chosen part of each, such as a label, a
 * field's text or a popup, lies inside the area it is drawn in. Each case supplies the QML, a
 * model, and two functions that measure the part and the area in scene coordinates. The test shows
 * the view, waits until the part can be measured, and then measures the area and compares the two.
 */
#include <Support/ViewHarness.h>
#include <Support/NamedRow.h>

#include <SharedUIComponents/AsyncCodeBlock.h>
#include <SharedUIComponents/CodeBlock.h>
#include <SharedUIComponents/CustomTextEditor.h>

#include <QFontDatabase>

#include <functional>
#include <optional>

#include <gtest/gtest.h>

using TestSupport::waitUntil;

namespace {

// A pixel size, unlike a point size, does not scale with the screen's DPI, which keeps the
// measured text sizes comparable between machines.
QFont codeFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(13);
    return font;
}

QByteArray viewQml(const QByteArray &body)
{
    return "import QtQuick\nimport Navello.SharedUIComponents\n" + body;
}

// A part of a view that must be drawn whole, and the scene area it is drawn in (the view, the
// area that clips it, or for a popup the window). A part not on screen yet has no area.
struct BoundsCase
{
    const char *name;
    QByteArray qml;
    // The name under which the model is handed to the view; makeModel builds that model with the
    // test's owner object.
    const char *modelProperty;
    std::function<QObject *(QObject *owner)> makeModel;
    std::function<std::optional<QRectF>(const ViewHarness &)> part;
    std::function<QRectF(const ViewHarness &)> area;
};

using TestSupport::PrintTo;

// Reports the first item of that name as soon as it exists, whatever its size or visibility.
std::optional<QRectF> itemRect(const ViewHarness &harness, const QString &name)
{
    const QQuickItem *item = harness.items(name).value(0);
    return item ? std::optional(ViewHarness::sceneRect(item)) : std::nullopt;
}

// Measures the text and not the field around it: the content size, moved in by the left and top
// padding. Content taller than the field therefore gives a rectangle reaching past it.
std::optional<QRectF> textRect(const ViewHarness &harness, const QString &name)
{
    const QQuickItem *field = harness.items(name).value(0);
    if (!field)
        return std::nullopt;
    return field->mapRectToScene(QRectF(field->property("leftPadding").toReal(), field->property("topPadding").toReal(),
                                        field->property("contentWidth").toReal(), field->property("contentHeight").toReal()));
}

// Nothing until the popup reports itself opened, so a popup still on its way in is not measured.
// The content item's parent is measured because it also takes in the popup's padding.
std::optional<QRectF> popupRect(const ViewHarness &harness, const QString &name)
{
    const auto *popup = harness.root->findChild<QObject *>(name);
    if (!popup || !popup->property("opened").toBool())
        return std::nullopt;
    const auto *content = popup->property("contentItem").value<QQuickItem *>();
    return content && content->parentItem() ? std::optional(ViewHarness::sceneRect(content->parentItem())) : std::nullopt;
}

QRectF viewRect(const ViewHarness &harness)
{
    return ViewHarness::sceneRect(harness.root.get());
}

QRectF windowRect(const ViewHarness &harness)
{
    return QRectF(QPointF(0, 0), harness.view.size());
}

class ViewBounds : public ::testing::TestWithParam<BoundsCase>
{
};

} // namespace

TEST_P(ViewBounds, drawTheirPartsWhole)
{
    const BoundsCase &example = GetParam();
    // Declared before the harness and so destroyed after it: models parented to it outlive the
    // view that shows them.
    QObject owner;
    ViewHarness harness;
    ASSERT_TRUE(harness.show(example.qml, {{QString::fromLatin1(example.modelProperty), QVariant::fromValue(example.makeModel(&owner))}},
                             QSize(360, 240)));
    std::optional<QRectF> part;
    // The predicate stores each measurement in part, so the one that ended the wait is the one
    // compared below.
    ASSERT_TRUE(waitUntil([&] { return (part = example.part(harness)).has_value(); }));
    const QRectF shown = *part;
    const QRectF bounds = example.area(harness);
    // Touching edges count as inside. QRectF::contains is false for a rectangle without width or
    // height, so a part that measures empty fails.
    EXPECT_TRUE(bounds.contains(shown)) << "part " << shown.left() << "," << shown.top() << " " << shown.width() << "x" << shown.height()
                                        << " bounds " << bounds.left() << "," << bounds.top() << " " << bounds.width() << "x"
                                        << bounds.height();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewBounds,
    ::testing::Values(
        BoundsCase{"codeBlockColumnLabel", viewQml("CodeBlockView { width: 320 }"), "block",
                   [](QObject *owner) {
                       auto *block = new CodeBlock(owner);
                       block->setCode(QStringLiteral("    let a = 1\n    let b = 2"));
                       block->setFont(codeFont());
                       return block;
                   },
                   [](const ViewHarness &harness) { return itemRect(harness, QStringLiteral("columnLabel")); }, viewRect},
        BoundsCase{"growingEditorSecondLine", viewQml("AutoresizingCustomTextEditorView { width: 320; maxHeight: 80 }"), "editor",
                   [](QObject *owner) {
                       auto *editor = new CustomTextEditor(owner);
                       editor->setFont(codeFont());
                       editor->setText(QStringLiteral("解释这段代码\nExplain this code"));
                       return editor;
                   },
                   [](const ViewHarness &harness) { return textRect(harness, QStringLiteral("textField")); },
                   [](const ViewHarness &harness) { return ViewHarness::sceneRect(harness.root->childItems().value(0)); }},
        BoundsCase{"suggestionHintNearTheWindowsEdge", viewQml("AsyncCodeBlockView {}"), "block",
                   [](QObject *owner) {
                       auto *block = new AsyncCodeBlock(owner);
                       block->setCode(QStringLiteral("let total = items.reduce(0) { sum, item in\n    sum + item.price\n}\n"));
                       block->setFont(codeFont());
                       block->setLineHeight(20);
                       // An indent of 120 uses up a third of the window's width of 360, moving the
                       // end of the first line toward the right edge.
                       block->setFirstLineIndent(120);
                       block->setHovering(true);
                       return block;
                   },
                   [](const ViewHarness &harness) { return popupRect(harness, QStringLiteral("keyHint")); }, windowRect}),
    TestSupport::RowName());
