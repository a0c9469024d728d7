/*
 * Derives what the code suggestion view shows from the code, font, colours and expansion state.
 * Nothing derived is cached: each getter recomputes from the current inputs, and the row, pill and
 * panel all start from lines(), so they agree on what counts as a line. Hovering is separate state
 * with its own signal, set through setHovering() and by pillAppeared(), which opens the hint once
 * per user.
 */
#include "AsyncCodeBlock.h"

#include "GraphemeText.h"

#include <Platform/Bundle.h>
#include <Preferences/UserDefaultPreferenceKeys.h>
#include <SuggestionBasic/TextLines.h>

#include <QFileInfo>
#include <QFontMetricsF>
#include <QUrl>

#include <cmath>

AsyncCodeBlock::AsyncCodeBlock(QObject *parent)
    : CodeViewProperties(false, parent), completionHintShown_(&UserDefaultPreferenceKeys::completionHintShown)
{
}

void AsyncCodeBlock::setFirstLineIndent(double indent) { assign(firstLineIndent_, indent); }
void AsyncCodeBlock::setLineHeight(double height) { assign(lineHeight_, height); }
void AsyncCodeBlock::setProposedBackgroundColor(const QColor &color) { assign(proposedBackgroundColor_, color); }
void AsyncCodeBlock::setCurrentLineBackgroundColor(const QColor &color) { assign(currentLineBackgroundColor_, color); }
void AsyncCodeBlock::setDimmedCharacterCount(int count) { assign(dimmedCharacterCount_, count); }
void AsyncCodeBlock::setExpanded(bool expanded) { assign(isExpanded_, expanded); }
void AsyncCodeBlock::setPanelDisplayed(bool displayed) { assign(isPanelDisplayed_, displayed); }

void AsyncCodeBlock::setHovering(bool hovering)
{
    if (isHovering_ == hovering)
        return;
    isHovering_ = hovering;
    emit hoveringChanged();
}

QStringList AsyncCodeBlock::lines() const
{
    return TextLines::splitLines(code(), true, true);
}

QString AsyncCodeBlock::visibleFirstLine() const
{
    const QStringList all = lines();
    return all.isEmpty() ? QString() : GraphemeText::dropFirst(all.front(), dimmedCount());
}

bool AsyncCodeBlock::showsFirstRow() const
{
    // False when the dimmed characters cover the whole first line; showsPill() and showsPanel()
    // count lines only and are unaffected.
    return !visibleFirstLine().isEmpty();
}

bool AsyncCodeBlock::showsPill() const
{
    return lines().size() >= 2;
}

bool AsyncCodeBlock::showsPanel() const
{
    return isExpanded_ && lines().size() >= 2;
}

QStringList AsyncCodeBlock::panelLines() const
{
    // Gives an empty list for code of one line or none, so no bounds check is needed.
    return lines().mid(1);
}

double AsyncCodeBlock::firstLineOffset() const
{
    const QStringList all = lines();
    if (all.isEmpty())
        return 0;
    const QString dimmed = GraphemeText::first(all.front(), dimmedCount());
    // With an indent of 100 and left-out characters 28 wide, this gives 72, and
    // panelLeadingPadding() then gives 67.
    return firstLineIndent_ - QFontMetricsF(font()).horizontalAdvance(dimmed);
}

double AsyncCodeBlock::glyphHeight() const
{
    const QFontMetricsF metrics(font());
    // The sum is rounded, not its parts: 12.6 and 3.7 give 16, not 15. At the default line height
    // of 16 that leaves a textLineSpacing() of 0.
    return std::floor(metrics.ascent() + std::abs(metrics.descent()));
}

double AsyncCodeBlock::capHeight() const
{
    return QFontMetricsF(font()).capHeight();
}

QColor AsyncCodeBlock::defaultForegroundColor() const
{
    // An invalid colour means that none was proposed; a proposed one is used as it is, without the
    // 0.85 opacity.
    if (proposedForegroundColor().isValid())
        return proposedForegroundColor();
    return withOpacity(isDark() ? QColor(Qt::white) : QColor(Qt::black), 0.85);
}

QColor AsyncCodeBlock::dimmedForegroundColor() const
{
    return withOpacity(defaultForegroundColor(), 0.6);
}

QColor AsyncCodeBlock::defaultBackgroundColor() const
{
    if (proposedBackgroundColor_.isValid())
        return proposedBackgroundColor_;
    return isDark() ? QColor::fromRgbF(0.1216f, 0.1216f, 0.1412f) : QColor(Qt::white);
}

QColor AsyncCodeBlock::firstRowBackgroundColor() const
{
    // Falls back in steps: the current line's colour, then the proposed background, then the
    // scheme's default.
    return currentLineBackgroundColor_.isValid() ? currentLineBackgroundColor_ : defaultBackgroundColor();
}

QString AsyncCodeBlock::hintLeadingText() const
{
    // Collapsed, the hint says to hold the key to show all suggestions; expanded, to press the
    // keys to accept them all. Both texts and hintShowsTabKey follow isExpanded_, so they must
    // change together.
    return isExpanded_ ? QStringLiteral("按下") : QStringLiteral("按住");
}

QString AsyncCodeBlock::hintTrailingText() const
{
    return isExpanded_ ? QStringLiteral("采纳所有推荐") : QStringLiteral("显示所有推荐");
}

QString AsyncCodeBlock::logoSource() const
{
    const QFileInfo logo(Platform::Bundle::main().resourcesPath() + QStringLiteral("/Logo.png"));
    // isFile() also rejects a folder of that name.
    return logo.isFile() ? QUrl::fromLocalFile(logo.absoluteFilePath()).toString() : QString();
}

void AsyncCodeBlock::pillAppeared()
{
    // The setting must be read before it is marked as shown; in the other order the hint would
    // never open by itself. On later appearances this sets hovering to false.
    setHovering(!completionHintShown_.value().toBool());
    completionHintShown_.setValue(true);
}
