/*
 * Renders the gallery into a temporary folder and checks the image files: their names and order,
 * no warnings, no blank picture and no missing Chinese glyph. A second test renders again and
 * compares images that have to differ. QTemporaryDir removes its folder when destroyed, so the
 * images are read while it is in scope.
 */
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
        // A picture of one flat colour needs a single entry in the colour table, so a count above
        // 1 means that something was drawn.
        EXPECT_GT(image.convertToFormat(QImage::Format_Indexed8).colorCount(), 1) << rendering.file.toStdString() << " is blank";
    }
    EXPECT_EQ(SceneRenderer::missingChineseGlyphs(result), QStringList());
    // Order counts too: a state that is added, renamed or moved fails here until the list follows.
    EXPECT_EQ(names, (QStringList{"code-block-light", "code-block-dark", "suggestion-collapsed", "suggestion-expanded",
                                  "suggestion-hint", "toasts", "copy-button-before", "copy-button-after", "growing-editor",
                                  "font-picker-row", "divider", "divider-titled", "update-offer", "update-downloading",
                                  "update-success", "update-failure", "update-up-to-date"}));
    // The toasts, the hint, the editor, the picker's label, the divider's title and the update
    // window's headlines, buttons and lines.
    EXPECT_GE(SceneRenderer::chineseTextCount(result), 21);
}

TEST(ViewGallery, theStatesOfOneViewDiffer)
{
    QTemporaryDir folder;
    ViewGallery::render(folder.path());
    // Two files that cannot be loaded give two null images, which compare equal, so the test also
    // fails when both are missing.
    EXPECT_NE(QImage(folder.filePath("copy-button-before.png")), QImage(folder.filePath("copy-button-after.png")));
    EXPECT_NE(QImage(folder.filePath("suggestion-collapsed.png")), QImage(folder.filePath("suggestion-hint.png")));
    const QStringList updateStates{"update-offer", "update-downloading", "update-success", "update-failure", "update-up-to-date"};
    for (qsizetype i = 0; i < updateStates.size(); ++i) {
        // Starting after i compares each pair once: 4 + 3 + 2 + 1 = 10 pairs for the 5 states.
        for (qsizetype j = i + 1; j < updateStates.size(); ++j)
            EXPECT_NE(QImage(folder.filePath(updateStates[i] + ".png")), QImage(folder.filePath(updateStates[j] + ".png")))
                << updateStates[i].toStdString() << " and " << updateStates[j].toStdString();
    }
}
