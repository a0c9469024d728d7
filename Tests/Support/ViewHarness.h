#pragma once

#include <Support/AwaitHelpers.h>

#include <QFontMetricsF>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>

// A headless window showing one view made from QML text, with the module's types at hand.
class ViewHarness
{
public:
    // `initial` sets required properties of the root.
    bool show(const QByteArray &qml, const QVariantMap &initial = {}, QSize size = {400, 300})
    {
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view.resize(size);
        view.show();
        if (!TestSupport::waitUntil([&] { return view.isExposed(); }))
            return false;
        // The pointer rests in the far corner, away from every view's hover area.
        QTest::mouseMove(&view, QPoint(size.width() - 1, size.height() - 1));
        QQmlComponent component(view.engine());
        component.setData(qml, QUrl(QStringLiteral("qrc:/Harness.qml")));
        // In the window before it completes, so that its popups find the window.
        root.reset(qobject_cast<QQuickItem *>(component.beginCreate(view.engine()->rootContext())));
        if (!root) {
            ADD_FAILURE() << component.errorString().toStdString();
            return false;
        }
        component.setInitialProperties(root.get(), initial);
        root->setParentItem(view.contentItem());
        component.completeCreate();
        return true;
    }

    // Every item of that object name in the window (the popups over the root too), in tree
    // order, visible ones only on request.
    QList<QQuickItem *> items(const QString &name, bool visibleOnly = true) const { return itemsIn(view, name, visibleOnly); }

    static QList<QQuickItem *> itemsIn(const QQuickWindow &window, const QString &name, bool visibleOnly = true)
    {
        QList<QQuickItem *> found;
        QList<QQuickItem *> pending{window.contentItem()};
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeFirst();
            if (item->objectName() == name && (!visibleOnly || item->isVisible()))
                found.append(item);
            pending = item->childItems() + pending;
        }
        return found;
    }

    QQuickItem *item(const QString &name) const
    {
        const QList<QQuickItem *> found = items(name, false);
        EXPECT_EQ(found.size(), 1) << name.toStdString();
        return found.value(0);
    }

    static QRectF sceneRect(const QQuickItem *item)
    {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }

    // The text item shows the text as its characters: as wide as they are in its font, with no
    // link. Markup from a service or the agent must read as what it is made of.
    static void expectDrawnAsCharacters(QQuickItem *item, const QString &text)
    {
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->property("text").toString().toStdString(), text.toStdString());
        const QFontMetricsF metrics(item->property("font").value<QFont>());
        EXPECT_NEAR(item->implicitWidth(), metrics.horizontalAdvance(text), 1.0);
        QString link;
        const QPointF centre(item->width() / 2, item->height() / 2);
        QMetaObject::invokeMethod(item, "linkAt", Q_RETURN_ARG(QString, link), Q_ARG(qreal, centre.x()), Q_ARG(qreal, centre.y()));
        EXPECT_EQ(link.toStdString(), "");
    }

    QQuickView view;
    std::unique_ptr<QQuickItem> root;
};
