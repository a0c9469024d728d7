import QtQuick
import QtQuick.Controls
import Navello.HostApp
import Navello.Toast

// The stand-alone sign-in page: logo, name and version, "登录", and the two links.
Rectangle {
    id: page

    required property LoginView login

    color: "white"

    component LinkLabel: Row {
        id: link
        property alias text: caption.text
        signal clicked()
        spacing: 5
        HostSymbol { name: "link"; color: "#2a6ad8"; anchors.verticalCenter: parent.verticalCenter }
        HostText { id: caption; font.pixelSize: 18; color: "#2a6ad8" }
        TapHandler { onTapped: link.clicked() }
    }

    Column {
        anchors.centerIn: parent
        spacing: 10
        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: page.login.logo !== ""
            source: page.login.logo
            width: 150
            height: 150
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            topPadding: 10
            bottomPadding: 30
            spacing: 8
            HostText { text: page.login.hostAppName; font.pixelSize: 30 }
            VersionBadge { text: page.login.appVersion; anchors.verticalCenter: parent.verticalCenter }
        }
        Pressable {
            id: signIn
            objectName: "signIn"
            anchors.horizontalCenter: parent.horizontalCenter
            width: signInText.implicitWidth + 120
            height: signInText.implicitHeight + 10
            radius: 5
            color: SystemColors.accent
            onClicked: page.login.showAlert = true
            HostText { id: signInText; anchors.centerIn: parent; text: "登录"; font.pixelSize: 22; color: "white" }
            TapHandler { onTapped: signIn.clicked() }
        }
        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            topPadding: 10
            spacing: 5
            LinkLabel { text: "帮助文档"; onClicked: page.login.openHelp() }
            LinkLabel { text: "联系ferrowin助手"; onClicked: page.login.openSupport() }
        }
    }

    Popup {
        anchors.centerIn: parent
        modal: true
        focus: true
        closePolicy: Popup.NoAutoClose
        visible: page.login.showAlert
        onOpened: page.login.deviceCodeView.appear()
        DeviceCodeSheet { deviceCode: page.login.deviceCodeView }
    }
}
