import QtQuick
import Navello.Toast

// Text on the window's own surfaces (the pages, the sidebar), which follow the colour scheme.
HostText {
    color: SystemColors.label
}
