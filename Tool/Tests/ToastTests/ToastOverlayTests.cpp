/*
 * Loads a small QML scene into a real window and checks how the toast overlay draws toasts and
 * lets input through. Toasts are raised on the fixture's own controller, either directly or
 * through the ToastKey attached to an item, and the tests then search the item tree for the
 * bubbles on show. Setup must finish in order: the scene is created, its overlay is given the
 * controller, and the window is exposed before a test looks at geometry or clicks.
 */
#include <Toast/ToastHandler.h>

#include <Support/AwaitHelpers.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using TestSupport::waitUntil;

namespace {

// A window whose content is a button under a toast overlay, and a text field outside every overlay.
const char *overlaidButton = R"(
import QtQuick
import QtQuick.Controls
import Navello.Toast

Item {
    id: root
    width: 400
    height: 300
    property int clicks: 0
    property alias overlay: overlay

    ToastOverlay {
        id: overlay
        objectName: "overlay"
        anchors.fill: parent

        Button {
            objectName: "button"
            anchors.fill: parent
            onClicked: root.clicks += 1
            function raise(content) { ToastKey.toast(content, "error") }
        }
    }
    Item {
        objectName: "outside"
        function raise(content) { ToastKey.toast(content, "error") }
    }
}
)";

// Holds the window, the controller and the scene for one test. Members are destroyed in reverse
// order, so the scene goes before the controller and the view it refers to.
class ToastOverlayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to come before the component is compiled, so that the engine can look for the
        // imported QML modules in the resources.
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(view.engine());
        component.setData(overlaidButton, QUrl(QStringLiteral("qrc:/OverlaidButton.qml")));
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        ASSERT_NE(root, nullptr) << component.errorString().toStdString();
        handler = root->findChild<ToastHandler *>(QStringLiteral("overlay"));
        ASSERT_NE(handler, nullptr);
        // Gives the overlay a controller of this test's own, so toasts of other tests cannot
        // appear in it.
        handler->setToastControllerObject(&controller);
        root->setParentItem(view.contentItem());
        view.resize(400, 300);
        view.show();
        ASSERT_TRUE(waitUntil([&] { return view.isExposed(); }));
    }

    // The drawn toast bubbles, top to bottom (a repeater's rows are items, not children).
    QList<QQuickItem *> visibleToasts() const
    {
        // Walks the tree level by level, taking from the front and appending the children at the
        // back, so bubbles that are siblings keep their order. isVisible() is also false when a
        // parent is hidden.
        QList<QQuickItem *> shown;
        QList<QQuickItem *> pending{root.get()};
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeFirst();
            if (item->objectName() == QStringLiteral("toast") && item->isVisible())
                shown.append(item);
            pending.append(item->childItems());
        }
        return shown;
    }

    QQuickView view;
    ToastController controller;
    std::unique_ptr<QQuickItem> root;
    // Not owned: it points into the tree under root.
    ToastHandler *handler = nullptr;
};

} // namespace

TEST_F(ToastOverlayTest, aToastAddressedToANamespaceIsNotDrawnInTheMainOverlay)
{
    controller.toast(QStringLiteral("elsewhere"), ToastType::info, QStringLiteral("update"));
    controller.toast(QStringLiteral("everywhere"), ToastType::warning);
    ASSERT_TRUE(waitUntil([&] { return controller.messages().size() == 2; }));
    const QList<QQuickItem *> shown = visibleToasts();
    ASSERT_EQ(shown.size(), 1);
    // The color tells which of the two was drawn: only the toast without a namespace is a warning.
    EXPECT_EQ(shown.front()->property("color").value<QColor>(), ToastHandler::color(ToastType::warning));

    // With a namespace set, the overlay shows the toasts addressed to it as well as those
    // addressed to nobody, hence two.
    handler->setToastNamespaceValue(QStringLiteral("update"));
    EXPECT_EQ(visibleToasts().size(), 2);
}

TEST_F(ToastOverlayTest, aButtonUnderTheToastsStillTakesAClick)
{
    for (int i = 0; i < 3; ++i)
        controller.toast(QStringLiteral("错误 %1").arg(i), ToastType::error);
    ASSERT_TRUE(waitUntil([&] { return visibleToasts().size() == 3; }));
    const QQuickItem *lowest = visibleToasts().back();
    // Aims at the middle of the bubble in scene coordinates, which match the window's because the
    // click is sent to the view. Were the bubble to take the press, the button below would never
    // count it.
    const QPointF onToast = lowest->mapToScene(QPointF(lowest->width() / 2, lowest->height() / 2));
    QTest::mouseClick(&view, Qt::LeftButton, {}, onToast.toPoint());
    EXPECT_TRUE(waitUntil([&] { return root->property("clicks").toInt() == 1; }));
}

TEST_F(ToastOverlayTest, theEnvironmentsToastGoesToTheOverlaysControllerAndNamespace)
{
    handler->setToastNamespaceValue(QStringLiteral("window"));
    QObject *button = root->findChild<QObject *>(QStringLiteral("button"));
    QObject *outside = root->findChild<QObject *>(QStringLiteral("outside"));
    // The item outside goes first, so if its toast reached this controller it would be in the
    // list, ahead of the other, by the time the count is checked. The argument is a QVariant
    // because the QML function declares no parameter type.
    QMetaObject::invokeMethod(outside, "raise", Q_ARG(QVariant, QStringLiteral("lost")));
    QMetaObject::invokeMethod(button, "raise", Q_ARG(QVariant, QStringLiteral("raised")));
    ASSERT_TRUE(waitUntil([&] { return !controller.messages().isEmpty(); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(controller.messages().size(), 1);
    EXPECT_EQ(controller.messages().front().content, QStringLiteral("raised"));
    EXPECT_EQ(controller.messages().front().toastNamespace, QStringLiteral("window"));
    EXPECT_EQ(controller.messages().front().type, ToastType::error);
}

TEST_F(ToastOverlayTest, aLongToastWrapsWithinTheWindowInTwoLinesAtMost)
{
    controller.toast(QStringLiteral("登录失败：GetAccountsAsync error, url: https://sign.example.test/plugin/accounts, response: "
                                    "{\"code\":500,\"message\":\"the service is down for maintenance\"}"),
                     ToastType::error);
    ASSERT_TRUE(waitUntil([&] { return visibleToasts().size() == 1; }));
    const QQuickItem *bubble = visibleToasts().front();
    // The bubble's own coordinates start at zero wherever it stands, so its edges are mapped to
    // the scene before they are compared with the window's width.
    const QRectF area = bubble->mapRectToScene(QRectF(0, 0, bubble->width(), bubble->height()));
    EXPECT_GE(area.left(), 0);
    EXPECT_LE(area.right(), view.width());
    const QQuickItem *label = bubble->childItems().front();
    EXPECT_EQ(label->property("lineCount").toInt(), 2);
    // Makes sure the case is a real one: the text needs more than two lines here, so the limit of
    // two is what stops it.
    EXPECT_TRUE(label->property("truncated").toBool()) << "the window is too narrow for two whole lines";
    // The bubble must be at least 16 units taller than its text, so the second line stays inside
    // it.
    EXPECT_LE(label->height() + 16, bubble->height());
}
