#pragma once

#include "CodeViewProperties.h"

#include <Preferences/AppStorage.h>

#include <QStringList>
#include <QtQml/qqmlregistration.h>

// A code suggestion shown as dimmed plain text where it would go (AsyncCodeBlockView.qml). The
// first line continues the editor's cursor line: its first characters, which the editor already
// shows, are left out and the rest starts at firstLineIndent. A multi-line suggestion ends its first
// row with a pill that opens a key hint; expanded, the other lines show in a panel below, placed
// so that they start where the first line's left-out characters begin. The hint opens by itself
// once per user ("CompletionHintShown").
class AsyncCodeBlock : public CodeViewProperties
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double firstLineIndent READ firstLineIndent WRITE setFirstLineIndent NOTIFY changed)
    Q_PROPERTY(double lineHeight READ lineHeight WRITE setLineHeight NOTIFY changed)
    // Invalid colours when none is proposed; the scheme comes from the view's environment.
    Q_PROPERTY(QColor proposedBackgroundColor READ proposedBackgroundColor WRITE setProposedBackgroundColor NOTIFY changed)
    Q_PROPERTY(QColor currentLineBackgroundColor READ currentLineBackgroundColor WRITE setCurrentLineBackgroundColor NOTIFY changed)
    Q_PROPERTY(int dimmedCharacterCount READ dimmedCharacterCount WRITE setDimmedCharacterCount NOTIFY changed)
    // The caller's; the block only reads it.
    Q_PROPERTY(bool isExpanded READ isExpanded WRITE setExpanded NOTIFY changed)
    Q_PROPERTY(bool isPanelDisplayed READ isPanelDisplayed WRITE setPanelDisplayed NOTIFY changed)
    Q_PROPERTY(bool isHovering READ isHovering WRITE setHovering NOTIFY hoveringChanged)

    Q_PROPERTY(QStringList lines READ lines NOTIFY changed)
    Q_PROPERTY(QString visibleFirstLine READ visibleFirstLine NOTIFY changed)
    Q_PROPERTY(bool showsFirstRow READ showsFirstRow NOTIFY changed)
    Q_PROPERTY(bool showsPill READ showsPill NOTIFY changed)
    Q_PROPERTY(bool showsPanel READ showsPanel NOTIFY changed)
    // The lines after the first, identified by their index (two equal lines are two rows).
    Q_PROPERTY(QStringList panelLines READ panelLines NOTIFY changed)
    Q_PROPERTY(double firstLineOffset READ firstLineOffset NOTIFY changed)
    Q_PROPERTY(double panelLeadingPadding READ panelLeadingPadding NOTIFY changed)
    Q_PROPERTY(double glyphHeight READ glyphHeight NOTIFY changed)
    Q_PROPERTY(double textLineSpacing READ textLineSpacing NOTIFY changed)
    Q_PROPERTY(double capHeight READ capHeight NOTIFY changed)
    Q_PROPERTY(QColor defaultForegroundColor READ defaultForegroundColor NOTIFY changed)
    Q_PROPERTY(QColor dimmedForegroundColor READ dimmedForegroundColor NOTIFY changed)
    Q_PROPERTY(QColor defaultBackgroundColor READ defaultBackgroundColor NOTIFY changed)
    Q_PROPERTY(QColor firstRowBackgroundColor READ firstRowBackgroundColor NOTIFY changed)
    Q_PROPERTY(double pillOpacity READ pillOpacity NOTIFY changed)
    // The key hint: the text before the key caps, whether the tab key follows the option key, and
    // the text after them.
    Q_PROPERTY(QString hintLeadingText READ hintLeadingText NOTIFY changed)
    Q_PROPERTY(bool hintShowsTabKey READ isExpanded NOTIFY changed)
    Q_PROPERTY(QString hintTrailingText READ hintTrailingText NOTIFY changed)
    // Paddings and spacings of the key caps and the pill, at the standard text size.
    Q_PROPERTY(double keyPadding READ keyPadding CONSTANT)
    Q_PROPERTY(double iconPadding READ iconPadding CONSTANT)
    Q_PROPERTY(double iconSpacing READ iconSpacing CONSTANT)
    Q_PROPERTY(double optionPadding READ optionPadding CONSTANT)
    // The bundle's "Logo.png" as an address, read anew each time; empty when there is none.
    Q_PROPERTY(QString logoSource READ logoSource NOTIFY changed)

public:
    explicit AsyncCodeBlock(QObject *parent = nullptr);

    double firstLineIndent() const { return firstLineIndent_; }
    void setFirstLineIndent(double indent);
    double lineHeight() const { return lineHeight_; }
    void setLineHeight(double height);
    QColor proposedBackgroundColor() const { return proposedBackgroundColor_; }
    void setProposedBackgroundColor(const QColor &color);
    QColor currentLineBackgroundColor() const { return currentLineBackgroundColor_; }
    void setCurrentLineBackgroundColor(const QColor &color);
    int dimmedCharacterCount() const { return dimmedCharacterCount_; }
    void setDimmedCharacterCount(int count);
    bool isExpanded() const { return isExpanded_; }
    void setExpanded(bool expanded);
    bool isPanelDisplayed() const { return isPanelDisplayed_; }
    void setPanelDisplayed(bool displayed);
    bool isHovering() const { return isHovering_; }
    void setHovering(bool hovering);

    // The code's lines, empty ones left out, split at the code's own line ending.
    QStringList lines() const;
    QString visibleFirstLine() const;
    bool showsFirstRow() const;
    bool showsPill() const;
    bool showsPanel() const;
    QStringList panelLines() const;
    // Where the first line's left-out characters begin: firstLineIndent minus their width.
    double firstLineOffset() const;
    double panelLeadingPadding() const { return firstLineOffset() - 5; }
    // The font's ascent and descent, rounded down.
    double glyphHeight() const;
    double textLineSpacing() const { return lineHeight_ - glyphHeight(); }
    double capHeight() const;
    QColor defaultForegroundColor() const;
    QColor dimmedForegroundColor() const;
    QColor defaultBackgroundColor() const;
    QColor firstRowBackgroundColor() const;
    double pillOpacity() const { return isExpanded_ ? 0.1 : 0.2; }
    QString hintLeadingText() const;
    QString hintTrailingText() const;
    QString logoSource() const;
    double keyPadding() const { return 3; }
    double iconPadding() const { return 9; }
    double iconSpacing() const { return 6; }
    double optionPadding() const { return 0.5; }

    // The pill came on screen: the first one the user ever sees opens the hint by itself.
    Q_INVOKABLE void pillAppeared();

signals:
    void hoveringChanged();

private:
    qsizetype dimmedCount() const { return std::max(dimmedCharacterCount_, 0); }

    double firstLineIndent_ = 0;
    double lineHeight_ = 16;
    QColor proposedBackgroundColor_;
    QColor currentLineBackgroundColor_;
    int dimmedCharacterCount_ = 0;
    bool isExpanded_ = false;
    bool isPanelDisplayed_ = true;
    bool isHovering_ = false;
    AppStorage completionHintShown_;
};
