/*
 * Marks the button as copied before requesting the copy, then clears the mark by timer; setCopied
 * signals only when the state really changes.
 */
#include "CopyButton.h"

#include <QTimer>

CopyButton::CopyButton(std::chrono::milliseconds copiedDuration, QObject *parent)
    : QObject(parent), copiedDuration_(copiedDuration)
{
}

void CopyButton::press()
{
    setCopied(true);
    emit copyRequested();
    QTimer::singleShot(copiedDuration_, this, [this] { setCopied(false); });
}

void CopyButton::setCopied(bool copied)
{
    if (isCopied_ == copied)
        return;
    isCopied_ = copied;
    emit isCopiedChanged();
}
