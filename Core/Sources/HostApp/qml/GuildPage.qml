import QtQuick
import QtQuick.Layouts
import Navello.HostApp
import Navello.Toast

// The setup guide: the account row, then the two setup steps with their status marks.
Rectangle {
    id: page

    required property MainView window
    required property GuildView guide

    objectName: "guidePage"
    color: SystemColors.pageBackground

    Flickable {
        id: flickable
        anchors.fill: parent
        contentHeight: column.implicitHeight + 16
        clip: true

        ColumnLayout {
            id: column
            x: 8
            y: 8
            width: page.width - 16 - scrollBar.width
            spacing: 8

            RowLayout {
                objectName: "accountRow"
                Layout.fillWidth: true
                PageText { text: "登录用户：" }
                PageText {
                    objectName: "accountName"
                    visible: page.guide.signedIn
                    text: page.guide.accountName
                }
                HostText {
                    objectName: "signedOut"
                    visible: !page.guide.signedIn
                    text: "未登录"
                    color: SystemColors.red
                }
                Item { Layout.fillWidth: true }
                // The host name field only where the sign-in needs one.
                Loader {
                    active: !page.guide.signedIn && page.guide.needsHostName
                    visible: active
                    Component.onCompleted: setSource("HostPrefixField.qml", { window: page.window, guide: page.guide })
                }
                AccountButton {
                    objectName: page.guide.signedIn ? "logoutButton" : "loginButton"
                    text: page.guide.signedIn ? "注销" : "登录"
                    fillColor: page.guide.signedIn ? "gray" : SystemColors.accent
                    onClicked: page.guide.signedIn ? (page.window.showLogout = true) : page.window.requestLogin()
                }
            }
            Rectangle { Layout.fillWidth: true; height: 1; color: "#d0d0d0" }

            RowLayout {
                PageText { objectName: "stepTitle"; text: "1、辅助功能授权、启动服务"; font.pixelSize: 20 }
                StatusMark { flag: page.window.status.serviceIsAccess; trueText: "已授权"; falseText: "未授权" }
                StatusMark { flag: page.window.status.serviceIsStart; trueText: "已启动"; falseText: "未启动" }
            }
            Rectangle { Layout.fillWidth: true; height: 1; color: "#d0d0d0" }
            RowLayout {
                Layout.topMargin: 5
                Layout.bottomMargin: 5
                Layout.fillWidth: true
                spacing: 8
                Image {
                    visible: page.guide.serviceImage !== ""
                    source: page.guide.serviceImage
                    Layout.preferredWidth: 350
                    Layout.preferredHeight: 200
                    Layout.alignment: Qt.AlignTop
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    PageText {
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: page.guide.serviceStepText
                    }
                    ActionLabel {
                        objectName: "openAccessibilitySettings"
                        text: "打开辅助功能设置"
                        onClicked: page.guide.openAccessibilitySettings()
                    }
                }
            }

            RowLayout {
                PageText { text: "2、添加为「Xcode」扩展"; font.pixelSize: 20 }
                StatusMark { flag: page.window.status.extensionIsAdd; trueText: "已添加"; falseText: "未添加" }
            }
            Rectangle { Layout.fillWidth: true; height: 1; color: "#d0d0d0" }
            RowLayout {
                Layout.topMargin: 5
                Layout.bottomMargin: 5
                Layout.fillWidth: true
                spacing: 8
                Image {
                    visible: page.guide.editorImage !== ""
                    source: page.guide.editorImage
                    Layout.preferredWidth: 350
                    Layout.preferredHeight: 200
                    Layout.alignment: Qt.AlignTop
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    PageText {
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: page.guide.extensionStepText
                    }
                    Row {
                        spacing: 8
                        ActionLabel {
                            objectName: "openExtensionSettings"
                            text: "打开扩展设置"
                            onClicked: page.guide.openExtensionSettings()
                        }
                        ActionLabel {
                            objectName: "restartEditor"
                            text: "重启Xcode"
                            color: SystemColors.red
                            onClicked: page.guide.restartXcode()
                        }
                    }
                }
            }
        }
    }
    HostScrollBar { id: scrollBar; flickable: flickable; background: page.color }
}
