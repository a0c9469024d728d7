#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <chrono>

// A small icon button that runs its caller's copy action (connected to copyRequested) and shows a
// check mark instead of its document icon for a second (CopyButtonView.qml). Each press restores
// the icon on its own schedule.
class CopyButton : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isCopied READ isCopied NOTIFY isCopiedChanged)

public:
    static constexpr std::chrono::milliseconds defaultCopiedDuration{1000};

    explicit CopyButton(QObject *parent = nullptr) : CopyButton(defaultCopiedDuration, parent) {}
    explicit CopyButton(std::chrono::milliseconds copiedDuration, QObject *parent = nullptr);

    bool isCopied() const { return isCopied_; }

    Q_INVOKABLE void press();

signals:
    void copyRequested();
    void isCopiedChanged();

private:
    void setCopied(bool copied);

    std::chrono::milliseconds copiedDuration_;
    bool isCopied_ = false;
};
