#include "AsyncCodeBlock.h"

#include "GraphemeText.h"

#include <Platform/Bundle.h>
#include <Preferences/UserDefaultPreferenceKeys.h>
#include <SuggestionBasic/TextLines.h>

#include <QFileInfo>
#include <QFontMetricsF>
#include <QUrl>

#include <cmath>

namespace {

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

} // namespace

AsyncCodeBlock::AsyncCodeBlock(QObject *parent)
    : QObject(parent), completionHintShown_(&UserDefaultPreferenceKeys::completionHintShown)
{
}

template<typename T>
void AsyncCodeBlock::assign(T &field, const T &value)
{
    if (field == value)
        return;
    field = value;
    emit changed();
}

void AsyncCodeBlock::setCode(const QString &code) { assign(code_, code); }
void AsyncCodeBlock::setLanguage(const QString &language) { assign(language_, language); }
void AsyncCodeBlock::setStartLineIndex(int index) { assign(startLineIndex_, index); }
void AsyncCodeBlock::setScenario(const QString &scenario) { assign(scenario_, scenario); }
void AsyncCodeBlock::setColorScheme(const QString &scheme) { assign(dark_, scheme == QStringLiteral("dark")); }
void AsyncCodeBlock::setFirstLineIndent(double indent) { assign(firstLineIndent_, indent); }
void AsyncCodeBlock::setLineHeight(double height) { assign(lineHeight_, height); }
void AsyncCodeBlock::setFont(const QFont &font) { assign(font_, font); }
void AsyncCodeBlock::setDroppingLeadingSpaces(bool dropping) { assign(droppingLeadingSpaces_, dropping); }
void AsyncCodeBlock::setProposedForegroundColor(const QColor &color) { assign(proposedForegroundColor_, color); }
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
    return TextLines::splitLines(code_, true, true);
}

QString AsyncCodeBlock::visibleFirstLine() const
{
    const QStringList all = lines();
    return all.isEmpty() ? QString() : GraphemeText::dropFirst(all.front(), dimmedCount());
}

bool AsyncCodeBlock::showsFirstRow() const
{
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
    return lines().mid(1);
}

double AsyncCodeBlock::firstLineOffset() const
{
    const QStringList all = lines();
    if (all.isEmpty())
        return 0;
    const QString dimmed = GraphemeText::first(all.front(), dimmedCount());
    return firstLineIndent_ - QFontMetricsF(font_).horizontalAdvance(dimmed);
}

double AsyncCodeBlock::glyphHeight() const
{
    const QFontMetricsF metrics(font_);
    return std::floor(metrics.ascent() + std::abs(metrics.descent()));
}

double AsyncCodeBlock::capHeight() const
{
    return QFontMetricsF(font_).capHeight();
}

QColor AsyncCodeBlock::defaultForegroundColor() const
{
    if (proposedForegroundColor_.isValid())
        return proposedForegroundColor_;
    return withOpacity(dark_ ? QColor(Qt::white) : QColor(Qt::black), 0.85);
}

QColor AsyncCodeBlock::dimmedForegroundColor() const
{
    return withOpacity(defaultForegroundColor(), 0.6);
}

QColor AsyncCodeBlock::defaultBackgroundColor() const
{
    if (proposedBackgroundColor_.isValid())
        return proposedBackgroundColor_;
    return dark_ ? QColor::fromRgbF(0.1216f, 0.1216f, 0.1412f) : QColor(Qt::white);
}

QColor AsyncCodeBlock::firstRowBackgroundColor() const
{
    return currentLineBackgroundColor_.isValid() ? currentLineBackgroundColor_ : defaultBackgroundColor();
}

QString AsyncCodeBlock::hintLeadingText() const
{
    return isExpanded_ ? QStringLiteral("按下") : QStringLiteral("按住");
}

QString AsyncCodeBlock::hintTrailingText() const
{
    return isExpanded_ ? QStringLiteral("采纳所有推荐") : QStringLiteral("显示所有推荐");
}

QString AsyncCodeBlock::logoSource() const
{
    const QFileInfo logo(Platform::Bundle::main().resourcesPath() + QStringLiteral("/Logo.png"));
    return logo.isFile() ? QUrl::fromLocalFile(logo.absoluteFilePath()).toString() : QString();
}

void AsyncCodeBlock::pillAppeared()
{
    setHovering(!completionHintShown_.value().toBool());
    completionHintShown_.setValue(true);
}
