import QtQuick
import QtQuick.Layouts
import Navello.HostApp
import Navello.Toast

// The window: the sidebar with the name, the update button and the two pages, beside the page
// of the selected entry; the sheets over it.
Item {
    id: root

    required property MainContainer container
    readonly property MainView window: container.mainView
    property bool sidebarShown: true

    Component.onCompleted: window.appear()
    Component.onDestruction: window.disappear()

    component Entry: Pressable {
        id: entry
        property int tag
        property string symbol
        property alias text: caption.text
        default property alias trailing: trailingRow.data
        Layout.fillWidth: true
        implicitHeight: 28
        radius: 5
        color: root.window.selection !== tag ? "transparent" : SystemColors.dark ? "#30466b" : "#d8e4f8"
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 6
            anchors.rightMargin: 6
            HostSymbol { name: entry.symbol }
            PageText { id: caption }
            Item { Layout.fillWidth: true }
            Row { id: trailingRow }
        }
        onClicked: root.window.selection = entry.tag
        TapHandler { onTapped: entry.clicked() }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            objectName: "sidebar"
            visible: root.sidebarShown
            Layout.preferredWidth: 200
            Layout.fillHeight: true
            color: SystemColors.dark ? "#262626" : "#f2f2f2"

            ColumnLayout {
                anchors.fill: parent
                anchors.topMargin: 20
                anchors.leftMargin: 5
                anchors.rightMargin: 5
                anchors.bottomMargin: 5
                spacing: 8

                RowLayout {
                    Layout.margins: 8
                    PageText { text: root.window.hostAppName; font.pixelSize: 18 }
                    VersionBadge { text: root.window.appVersion }
                }
                HostButton {
                    objectName: "checkUpdate"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.bottomMargin: 15
                    onClicked: root.window.requestCheckUpdate()
                    Row {
                        spacing: 4
                        HostSymbol { name: "arrowshape.up.circle.fill"; anchors.verticalCenter: parent.verticalCenter }
                        PageText { text: "检查更新" }
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Component.onCompleted: root.window.selection = 0
                    Entry {
                        objectName: "guideEntry"
                        tag: 0
                        symbol: "app.gift"
                        text: "启用插件"
                        Rectangle {
                            objectName: "badge"
                            width: badgeText.implicitWidth + 6
                            height: badgeText.implicitHeight + 6
                            radius: 5
                            color: root.window.badgeOn ? SystemColors.green : "gray"
                            HostText {
                                id: badgeText
                                anchors.centerIn: parent
                                text: root.window.badgeOn ? "ON" : "OFF"
                                font.pixelSize: 12
                                color: "white"
                            }
                        }
                    }
                    Entry {
                        objectName: "advancedEntry"
                        tag: 1
                        symbol: "gearshape.2"
                        text: "高级设置"
                    }
                }
                Item { Layout.fillHeight: true }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            HostButton {
                objectName: "sidebarToggle"
                // The focus ring reaches 3 points outside the button: room for it at the window's
                // edges and above the page, which would cover it.
                Layout.margins: 3
                flat: true
                padding: 6
                minimumWidth: 20
                minimumHeight: 20
                onClicked: root.sidebarShown = !root.sidebarShown
                HostSymbol { name: "sidebar.leading" }
            }
            StackLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                currentIndex: Math.max(root.window.selection, 0)
                GuildPage { window: root.window; guide: root.container.guide }
                // Made when shown, and loaded by its address: its controls would cost the first
                // frame a good part of its time.
                Loader {
                    active: root.window.selection === 1
                    Component.onCompleted: setSource("AdvanceSettingPage.qml", { settings: root.container.advancedSettings })
                }
            }
        }
    }

    // The sheets exist only while shown, so the first frame does not wait for them.
    Loader {
        anchors.fill: parent
        active: root.window.showLogout
        Component.onCompleted: setSource("LogoutPopup.qml", { container: root.container })
    }

    Loader {
        anchors.fill: parent
        active: root.window.showDeviceLogin
        Component.onCompleted: setSource("DeviceCodePopup.qml", { container: root.container })
    }
}
