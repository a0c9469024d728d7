import QtQuick
import Navello.Toast

// Text on the background of the guide and the advanced settings, which follows the colour scheme.
HostText {
    color: SystemColors.label
}
