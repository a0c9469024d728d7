import QtQuick
import Navello.HostApp

// The sign-out sheet, on no background of the popup's own.
SheetPopup {
    objectName: "logoutSheet"
    background: Item {}
    LogoutSheet { logout: container.logout }
}
