#pragma once

#include <Support/ViewHarness.h>

#include <Toast/SystemColors.h>

#include <QQuickWindow>
#include <QStringList>
#include <QtTest/QTest>

namespace TestSupport {

// The object name of the item that holds the window's focus ("none" without one), followed by
// " (unmarked)" unless it is the one item of the window that shows the focus mark, and shows it
// in the accent colour.
inline QString focusedItem(const QQuickWindow &window)
{
    const QQuickItem *item = window.activeFocusItem();
    const QList<QQuickItem *> marks = ViewHarness::itemsIn(window, QStringLiteral("focusMark"));
    const auto accented = [](const QQuickItem *mark) {
        const QObject *border = mark->property("border").value<QObject *>();
        return border && border->property("color").value<QColor>() == SystemColors::shared().accent();
    };
    const bool marked = marks.size() == 1 && marks.front()->parentItem() == item && accented(marks.front());
    return (item ? item->objectName() : QStringLiteral("none")) + (marked ? QString() : QStringLiteral(" (unmarked)"));
}

// Presses the key that many times (Backtab with Shift, as a keyboard sends it) and names the
// focused item after each press, joined with ", ".
inline QString walkFocus(QQuickWindow &window, int steps, Qt::Key key = Qt::Key_Tab)
{
    QStringList names;
    for (int step = 0; step < steps; ++step) {
        QTest::keyClick(&window, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        names.append(focusedItem(window));
    }
    return names.join(u", ");
}

} // namespace TestSupport
