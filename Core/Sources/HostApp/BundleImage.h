#pragma once

#include <QString>

// An image of the main bundle's resources, "<name>.png", as the views show it.
class BundleImage
{
public:
    BundleImage() = delete;

    // The file's address when the file loads as an image, else empty text (the view then leaves
    // the image out).
    static QString address(const QString &name);
};
