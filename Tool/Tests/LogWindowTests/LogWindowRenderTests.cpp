/*
 * Renders the log window and compares pixels, captions and glyphs, with mouse clicks as the input.
 * The fixture fills in two entries and shows the window before a test starts; tests then find
 * items by object name, turn them into scene rectangles, and use those both as click targets and
 * as the areas cut out of the rendered images. Images taken before, during and after the copied
 * caption are compared with one another, so no reference pictures are needed.
 */
#include <LogWindow/LogWindowController.h>

#include <Support/AwaitHelpers.h>

#include <QClipboard>
#include <QFontInfo>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using TestSupport::waitUntil;

namespace {

// The window rendered headless (offscreen platform, software scene graph).
class LogWindowRenderTest : public ::testing::Test
{
protected:
    // Entries are added before the window is shown, the first with Chinese and Latin text for the
    // glyph test. Waiting for exposure matters because the tests grab images and send clicks
    // straight away.
    void SetUp() override
    {
        ASSERT_TRUE(renders.isValid());
        controller.addLog(QStringLiteral("第一行 first line"));
        controller.addLog(QStringLiteral("second line"));
        controller.showWindow();
        ASSERT_TRUE(waitUntil([&] { return controller.window()->isExposed(); }));
    }

    QQuickWindow *window() { return controller.window(); }

    // Looks through the whole item tree for the object name, and reports the name if nothing is
    // found.
    QQuickItem *item(const char *objectName)
    {
        auto *found = window()->contentItem()->findChild<QQuickItem *>(QString::fromLatin1(objectName));
        EXPECT_NE(found, nullptr) << objectName;
        return found;
    }

    static QRect sceneRect(QQuickItem *item)
    {
        // Rounds outwards to whole pixels, so the rectangle covers the item even when its position
        // is fractional.
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
    }

    // Renders the window to a PNG file and reads it back, so what is compared is what was written.
    QImage render(const QString &name)
    {
        const QString path = renders.filePath(name + QStringLiteral(".png"));
        EXPECT_TRUE(window()->grabWindow().save(path));
        return QImage(path).convertToFormat(QImage::Format_ARGB32);
    }

    // Holds the rendered PNG files and deletes them together with the fixture.
    QTemporaryDir renders;
    LogsManager logs;
    // Long enough that the copied caption is still up when the window is rendered after the press.
    LogWindowController controller{logs, 300ms};
};

QColor pixel(const QImage &image, int x, int y)
{
    // fromRgba keeps the alpha value, so a pixel equals white or blue below only if it is fully
    // opaque.
    return QColor::fromRgba(image.pixel(x, y));
}

} // namespace

TEST_F(LogWindowRenderTest, copyButtonShowsTheCopiedCaptionAndThenTheCopyCaptionAgain)
{
    // Clears what an earlier test may have copied, which could otherwise satisfy the clipboard
    // wait below.
    QGuiApplication::clipboard()->clear();
    const QRect copyButton = sceneRect(item("copyButton"));
    const QRect closeButton = sceneRect(item("closeButton"));
    const QImage before = render(QStringLiteral("before"));
    ASSERT_EQ(before.size(), QSize(1200, 600));

    // Must be connected before the click: the first change of caption happens during it, and the
    // wait further down counts two changes.
    QSignalSpy captions(&controller.windowState(), &LogWindow::UpdateWindowState::copyDescribeChanged);
    QTest::mouseClick(window(), Qt::LeftButton, {}, copyButton.center());
    // Checked without waiting, because the caption has to change within the click itself.
    ASSERT_EQ(controller.windowState().copyDescribe(), QStringLiteral("复制成功"));
    const QImage copied = render(QStringLiteral("copied"));

    EXPECT_NE(copied.copy(copyButton), before.copy(copyButton));
    // The other button must stay pixel for pixel the same, which shows that the change is confined
    // to the copy button.
    EXPECT_EQ(copied.copy(closeButton), before.copy(closeButton));
    EXPECT_TRUE(waitUntil([] { return QGuiApplication::clipboard()->text() == QStringLiteral("1. 第一行 first line\n\n2. second line"); }));

    // The first signal is the change to the copied caption, the second the change back.
    ASSERT_TRUE(TestSupport::waitForSignals(captions, 2));
    EXPECT_EQ(render(QStringLiteral("restored")).copy(copyButton), before.copy(copyButton));
}

TEST_F(LogWindowRenderTest, isAWhiteRoundedCardWithBlueButtonsOnATransparentWindow)
{
    // The offscreen platform's backing store has no alpha channel, so the transparent window shows
    // as the card's corners not being painted white.
    EXPECT_EQ(window()->color().alpha(), 0);
    const QImage image = render(QStringLiteral("window"));
    const QColor white(Qt::white);
    const QColor blue(0x00, 0x7a, 0xff);
    // The window is 1200 by 600, so its last column is 1199 and its last row 599.
    for (const QPoint corner : {QPoint(0, 0), QPoint(1199, 0), QPoint(0, 599), QPoint(1199, 599)})
        EXPECT_NE(pixel(image, corner.x(), corner.y()), white) << corner.x() << "," << corner.y();
    // The middle of each side is white right up to the outermost pixel, so the card fills the
    // window and only its corners are cut away.
    for (const QPoint edge : {QPoint(600, 0), QPoint(0, 300), QPoint(1199, 300), QPoint(600, 599)})
        EXPECT_EQ(pixel(image, edge.x(), edge.y()), white) << edge.x() << "," << edge.y();

    for (const char *name : {"copyButton", "closeButton"}) {
        const QRect button = sceneRect(item(name));
        EXPECT_EQ(button.size(), QSize(200, 24)) << name;
        // Three pixels in at half height is past the button's edge and expected to be plain
        // background, while the top left pixel checked next lies outside the rounding.
        EXPECT_EQ(pixel(image, button.left() + 3, button.center().y()), blue) << name;
        EXPECT_NE(pixel(image, button.left(), button.top()), blue) << name << " has square corners";
    }
}

TEST_F(LogWindowRenderTest, captionsAndLogTextHaveGlyphsInTheChineseFont)
{
    // A button's caption is drawn by its contentItem, which carries the font and text properties;
    // the log text item has them itself.
    for (QQuickItem *text : {item("copyButton")->property("contentItem").value<QQuickItem *>(),
                             item("closeButton")->property("contentItem").value<QQuickItem *>(), item("logText")}) {
        ASSERT_NE(text, nullptr);
        const QFont font = text->property("font").value<QFont>();
        const QString shown = text->property("text").toString();
        // QFontInfo tells which font was really resolved. The QFont alone would repeat the
        // requested family even if another had been substituted.
        EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Noto Sans CJK SC"));

        // Glyph runs exist only for lines that have been laid out. Without the layout calls the
        // loop would have nothing to check and the test would pass.
        QTextLayout layout(shown, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        for (const QGlyphRun &run : layout.glyphRuns())
            for (quint32 glyph : run.glyphIndexes())
                EXPECT_NE(glyph, 0u) << "missing glyph in " << shown.toStdString();
    }
}

TEST_F(LogWindowRenderTest, closeButtonHidesTheWindow)
{
    QTest::mouseClick(window(), Qt::LeftButton, {}, sceneRect(item("closeButton")).center());
    EXPECT_TRUE(waitUntil([&] { return !window()->isVisible(); }));
}
