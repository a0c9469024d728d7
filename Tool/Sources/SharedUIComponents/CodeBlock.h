#pragma once

#include "AttributedString.h"
#include "CodeViewProperties.h"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// A piece of source code as numbered, highlighted lines (CodeBlockView.qml). The code is
// highlighted when the block is made and again whenever one of its values changes (which, for the
// product, is a new block); the indentation all lines share can be dropped, and a small label then
// tells the column at which the shown text begins. Spaces always show as faint dots.
class CodeBlock : public CodeViewProperties
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int firstLinePrecedingSpaceCount READ firstLinePrecedingSpaceCount WRITE setFirstLinePrecedingSpaceCount NOTIFY changed)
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

    int firstLinePrecedingSpaceCount() const { return firstLinePrecedingSpaceCount_; }
    void setFirstLinePrecedingSpaceCount(int count) { assign(firstLinePrecedingSpaceCount_, count); }
    bool wrapCode() const { return wrapCode_; }
    void setWrapCode(bool wrap) { assign(wrapCode_, wrap); }

    int commonPrecedingSpaceCount() const;
    const QList<AttributedString> &highlightedCode() const;
    QVariantList rows() const;
    QString columnLabel() const;

    QColor baseColor() const;
    QColor lineNumberColor() const { return withOpacity(baseColor(), 0.5); }
    QColor codeColor() const { return withOpacity(baseColor(), 0.3); }
    QColor columnLabelColor() const { return codeColor(); }
    QColor middleDotColor() const;

private:
    void highlightIfNeeded() const;

    int firstLinePrecedingSpaceCount_ = 0;
    bool wrapCode_ = true;

    // Made again after any change of the values.
    mutable bool highlighted_ = false;
    mutable QList<AttributedString> highlightedCode_;
    mutable int commonPrecedingSpaceCount_ = 0;
};
