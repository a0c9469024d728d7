#pragma once

#include "AttributedString.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// A piece of source code as numbered, highlighted lines (CodeBlockView.qml). The code is
// highlighted when the block is made and again whenever one of its values changes (which, for the
// product, is a new block); the indentation all lines share can be dropped, and a small label then
// tells the column at which the shown text begins. Spaces always show as faint dots.
class CodeBlock : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY changed)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY changed)
    Q_PROPERTY(int startLineIndex READ startLineIndex WRITE setStartLineIndex NOTIFY changed)
    Q_PROPERTY(QString scenario READ scenario WRITE setScenario NOTIFY changed)
    // "light" or "dark", given by the caller.
    Q_PROPERTY(QString colorScheme READ colorScheme WRITE setColorScheme NOTIFY changed)
    Q_PROPERTY(int firstLinePrecedingSpaceCount READ firstLinePrecedingSpaceCount WRITE setFirstLinePrecedingSpaceCount NOTIFY changed)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY changed)
    Q_PROPERTY(bool droppingLeadingSpaces READ droppingLeadingSpaces WRITE setDroppingLeadingSpaces NOTIFY changed)
    // An invalid colour when none is proposed.
    Q_PROPERTY(QColor proposedForegroundColor READ proposedForegroundColor WRITE setProposedForegroundColor NOTIFY changed)
    Q_PROPERTY(bool wrapCode READ wrapCode WRITE setWrapCode NOTIFY changed)

    Q_PROPERTY(int commonPrecedingSpaceCount READ commonPrecedingSpaceCount NOTIFY changed)
    // One map per line: "number" (text) and "html" (the highlighted line as rich text).
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    // The column at which the shown lines begin, over the first row; empty when nothing was dropped.
    Q_PROPERTY(QString columnLabel READ columnLabel NOTIFY changed)
    Q_PROPERTY(QColor lineNumberColor READ lineNumberColor NOTIFY changed)
    Q_PROPERTY(QColor codeColor READ codeColor NOTIFY changed)
    Q_PROPERTY(QColor columnLabelColor READ columnLabelColor NOTIFY changed)

public:
    explicit CodeBlock(QObject *parent = nullptr);

    QString code() const { return code_; }
    void setCode(const QString &code);
    QString language() const { return language_; }
    void setLanguage(const QString &language);
    int startLineIndex() const { return startLineIndex_; }
    void setStartLineIndex(int index);
    QString scenario() const { return scenario_; }
    void setScenario(const QString &scenario);
    QString colorScheme() const { return dark_ ? QStringLiteral("dark") : QStringLiteral("light"); }
    void setColorScheme(const QString &scheme);
    int firstLinePrecedingSpaceCount() const { return firstLinePrecedingSpaceCount_; }
    void setFirstLinePrecedingSpaceCount(int count);
    QFont font() const { return font_; }
    void setFont(const QFont &font);
    bool droppingLeadingSpaces() const { return droppingLeadingSpaces_; }
    void setDroppingLeadingSpaces(bool dropping);
    QColor proposedForegroundColor() const { return proposedForegroundColor_; }
    void setProposedForegroundColor(const QColor &color);
    bool wrapCode() const { return wrapCode_; }
    void setWrapCode(bool wrap);

    int commonPrecedingSpaceCount() const;
    const QList<AttributedString> &highlightedCode() const;
    QVariantList rows() const;
    QString columnLabel() const;

    QColor baseColor() const;
    QColor lineNumberColor() const;
    QColor codeColor() const;
    QColor columnLabelColor() const { return codeColor(); }
    QColor middleDotColor() const;

signals:
    void changed();

private:
    template<typename T>
    void assign(T &field, const T &value);
    void highlightIfNeeded() const;

    QString code_;
    QString language_;
    int startLineIndex_ = 0;
    QString scenario_;
    bool dark_ = false;
    int firstLinePrecedingSpaceCount_ = 0;
    QFont font_;
    bool droppingLeadingSpaces_ = true;
    QColor proposedForegroundColor_;
    bool wrapCode_ = true;

    mutable bool highlighted_ = false;
    mutable QList<AttributedString> highlightedCode_;
    mutable int commonPrecedingSpaceCount_ = 0;
};
