#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The system's named colours and the colour scheme, as the running desktop gives them. The
// scheme is dark when the application palette's window colour is dark; the accent is the
// palette's highlight when a desktop theme supplies one. Red, orange and green, and the accent
// where the desktop has none, are the macOS system colours, in their light or dark variant.
// Follows the application palette while the process runs. Lives on the GUI thread.
class SystemColors : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(QColor red READ red NOTIFY changed)
    Q_PROPERTY(QColor orange READ orange NOTIFY changed)
    Q_PROPERTY(QColor green READ green NOTIFY changed)
    Q_PROPERTY(QColor pageBackground READ pageBackground NOTIFY changed)
    Q_PROPERTY(QColor label READ label NOTIFY changed)

public:
    static SystemColors &shared();
    // The QML singleton is the shared object.
    static SystemColors *create(QQmlEngine *, QJSEngine *engine);

    bool dark() const { return dark_; }
    QColor accent() const;
    QColor red() const;
    QColor orange() const;
    QColor green() const;
    // The page background of the setup guide and the advanced settings: "#333333" when dark.
    QColor pageBackground() const;
    // Text drawn on the page background.
    QColor label() const;

signals:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SystemColors();
    void readPalette();

    bool dark_ = false;
    QColor desktopAccent_;
};
