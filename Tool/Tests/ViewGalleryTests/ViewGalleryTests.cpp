#include <Gallery/SceneRenderer.h>
#include <Gallery/ViewGallery.h>

#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(ViewGallery, rendersEveryStateWithoutWarningsAndWithEveryChineseGlyph)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const ViewGallery::Result result = ViewGallery::render(folder.path());
    EXPECT_TRUE(result.warnings.isEmpty()) << result.warnings.join(u'\n').toStdString();

    QStringList names;
    for (const ViewGallery::Rendering &rendering : result.renderings) {
        names.append(QFileInfo(rendering.file).completeBaseName());
        const QImage image(rendering.file);
        ASSERT_FALSE(image.isNull()) << rendering.file.toStdString();
        EXPECT_GT(image.convertToFormat(QImage::Format_Indexed8).colorCount(), 1) << rendering.file.toStdString() << " is blank";
    }
    EXPECT_EQ(SceneRenderer::missingChineseGlyphs(result), QStringList());
    EXPECT_EQ(names, (QStringList{"code-block-light", "code-block-dark", "suggestion-collapsed", "suggestion-expanded",
                                  "suggestion-hint", "toasts", "copy-button-before", "copy-button-after", "growing-editor",
                                  "font-picker-row", "divider", "divider-titled"}));
    // The toasts, the hint, the editor, the picker's label and the divider's title.
    EXPECT_GE(SceneRenderer::chineseTextCount(result), 8);
}

TEST(ViewGallery, theCopyButtonsStatesDiffer)
{
    QTemporaryDir folder;
    ViewGallery::render(folder.path());
    EXPECT_NE(QImage(folder.filePath("copy-button-before.png")), QImage(folder.filePath("copy-button-after.png")));
    EXPECT_NE(QImage(folder.filePath("suggestion-collapsed.png")), QImage(folder.filePath("suggestion-hint.png")));
}
