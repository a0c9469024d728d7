import QtQuick
import QtQuick.Controls
import Navello.SharedUIComponents

// A vertical scroll view. With the workaround flag on it asks for its content's measured height
// (at least 10 points) as its natural height; off, it is a plain scroll view whose natural height
// is its content's.
Flickable {
    id: root

    required property CustomScrollView scrollView
    default property alias content: column.data

    implicitWidth: column.implicitWidth
    implicitHeight: scrollView.useNSScrollViewWrapper ? scrollView.idealHeight : column.implicitHeight
    contentWidth: width
    contentHeight: column.implicitHeight
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    ScrollBar.vertical: ScrollBar {
        objectName: "scrollIndicator"
    }

    Column {
        id: column
        objectName: "scrollContent"
        width: root.width
        spacing: 0
    }

    function report() {
        if (scrollView.useNSScrollViewWrapper)
            scrollView.reportContentHeight(column.implicitHeight);
    }

    Connections {
        target: column
        function onImplicitHeightChanged() { root.report() }
    }
    Connections {
        target: root.scrollView
        function onUseNSScrollViewWrapperChanged() { root.report() }
    }
    Component.onCompleted: report()
}
