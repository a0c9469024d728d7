/*
 * Exposes a stored preference and the measured content height to QML, forwarding the preference's
 * change signal as its own.
 */
#include "CustomScrollView.h"

#include <Preferences/UserDefaultPreferenceKeys.h>

CustomScrollView::CustomScrollView(QObject *parent)
    : QObject(parent), useNSScrollViewWrapper_(&UserDefaultPreferenceKeys::useCustomScrollViewWorkaround)
{
    connect(&useNSScrollViewWrapper_, &AppStorage::valueChanged, this, &CustomScrollView::useNSScrollViewWrapperChanged);
}

bool CustomScrollView::useNSScrollViewWrapper() const
{
    return useNSScrollViewWrapper_.value().toBool();
}

void CustomScrollView::reportContentHeight(double height)
{
    // With this object as context, a queued call is dropped if the object is destroyed first. The
    // comparison runs inside it, against the height then in force.
    QMetaObject::invokeMethod(
        this,
        [this, height] {
            if (height_ == height)
                return;
            height_ = height;
            emit heightChanged();
        },
        Qt::QueuedConnection);
}
