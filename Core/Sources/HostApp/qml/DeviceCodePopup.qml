import QtQuick
import Navello.HostApp

// The device-code sheet; its view learns when it is shown.
SheetPopup {
    objectName: "deviceCodeSheet"
    onOpened: container.deviceCode.appear()
    DeviceCodeSheet { deviceCode: container.deviceCode }
}
