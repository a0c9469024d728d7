/*
 * Caches two facts from the application palette, its darkness and its highlight, and derives the
 * colours from them when a getter is called. The shared object reads the palette once when built
 * and again on each palette change, then emits changed so that QML bindings call the getters
 * again.
 */
#include "SystemColors.h"

#include "Color.h"

#include <QEvent>
#include <QGuiApplication>
#include <QJSEngine>
#include <QPalette>

namespace {

// Qt's own palette, used where no desktop theme supplies one, highlights in this colour: it is
// no desktop's accent.
constexpr QRgb qtOwnHighlight = 0xFF308CC6;

QColor variant(bool dark, QRgb light, QRgb darkVariant)
{
    return QColor::fromRgb(dark ? darkVariant : light);
}

} // namespace

SystemColors &SystemColors::shared()
{
    // Built on first use and never deleted. The constructor needs qApp, so the first call must
    // come after the application object exists.
    static SystemColors *const colors = new SystemColors;
    return *colors;
}

SystemColors *SystemColors::create(QQmlEngine *, QJSEngine *engine)
{
    SystemColors *colors = &shared();
    // Without this the QML engine could delete the object that C++ callers still reach through
    // shared().
    engine->setObjectOwnership(colors, QJSEngine::CppOwnership);
    return colors;
}

SystemColors::SystemColors()
{
    readPalette();
    // The palette changes when the desktop's theme does; the application is told by this event.
    qApp->installEventFilter(this);
}

bool SystemColors::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) {
        // The cache is refreshed before the signal, because listeners read it through the getters.
        readPalette();
        emit changed();
    }
    // The event is only observed; returning true would keep it from the application.
    return false;
}

void SystemColors::readPalette()
{
    const QPalette palette = QGuiApplication::palette();
    dark_ = palette.color(QPalette::Window).lightness() < 128;
    const QColor highlight = palette.color(QPalette::Highlight);
    // An invalid colour stands for no desktop accent, and accent() then falls back to its fixed
    // pair.
    desktopAccent_ = highlight.rgba() == qtOwnHighlight ? QColor() : highlight;
}

QColor SystemColors::accent() const
{
    return desktopAccent_.isValid() ? desktopAccent_ : variant(dark_, 0xFF007AFF, 0xFF0A84FF);
}

QColor SystemColors::red() const
{
    return variant(dark_, 0xFFFF3B30, 0xFFFF453A);
}

QColor SystemColors::orange() const
{
    return variant(dark_, 0xFFFF9500, 0xFFFF9F0A);
}

QColor SystemColors::green() const
{
    return variant(dark_, 0xFF34C759, 0xFF30D158);
}

QColor SystemColors::pageBackground() const
{
    return dark_ ? darkBackgroundColor().qColor() : QColor(Qt::white);
}

QColor SystemColors::label() const
{
    return dark_ ? QColor(Qt::white) : QColor(Qt::black);
}
