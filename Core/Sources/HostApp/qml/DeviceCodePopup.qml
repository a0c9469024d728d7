import QtQuick
import QtQuick.Controls
import Navello.HostApp

// The device-code sheet over the window, modal; loaded like LogoutPopup.
Popup {
    required property MainContainer container

    objectName: "deviceCodeSheet"
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.NoAutoClose
    padding: 0
    visible: true
    onOpened: container.deviceCode.appear()
    DeviceCodeSheet { deviceCode: container.deviceCode }
}
