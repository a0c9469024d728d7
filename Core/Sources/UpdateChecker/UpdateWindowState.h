#pragma once

#include "DownloadManager.h"
#include "InstallStatus.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

// The log window has a state of the same name; the update window's lives here.
namespace UpdateChecker {

// What the update window shows: an offered version with its download's state, or that the
// installed version is the newest; and the actions behind its buttons. Main thread only.
class UpdateWindowState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by UpdateWindowController")
    Q_PROPERTY(QString version READ version NOTIFY changed)
    Q_PROPERTY(bool hasNewVersion READ hasNewVersion NOTIFY changed)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY changed)
    Q_PROPERTY(QString downloadPercent READ downloadPercent NOTIFY changed)
    Q_PROPERTY(bool mainButtonEnabled READ mainButtonEnabled NOTIFY changed)
    Q_PROPERTY(QString secondButtonText READ secondButtonText NOTIFY changed)
    Q_PROPERTY(QString logoSource READ logoSource CONSTANT)

public:
    explicit UpdateWindowState(QObject *parent = nullptr);

    QString version() const { return version_; }
    bool hasNewVersion() const { return hasNewVersion_; }
    InstallStatus status() const { return status_; }
    QString buttonText() const { return buttonText_; }
    QString downloadPercent() const { return downloadPercent_; }
    // Blue and enabled, or dark gray and disabled while downloading and after a failure.
    bool mainButtonEnabled() const;
    // "以后再说" in the offer, "关闭" after a failure, else empty: no second button.
    QString secondButtonText() const;
    // The bundle's logo as an address, or empty when the bundle has none.
    QString logoSource() const;

    void offer(const QString &version);
    void showUpToDate(const QString &version);
    // Downloading, at the percent text.
    void applyProgress(const QString &percent);
    void finishDownload(bool success);

    void setOnOk(std::function<void()> action) { onOk_ = std::move(action); }
    void setOnCancel(std::function<void()> action) { onCancel_ = std::move(action); }
    Q_INVOKABLE void pressOk();
    Q_INVOKABLE void pressCancel();

    // "42%": the share written, without decimals; "0%" while the total is unknown (0 or less).
    static QString percentText(const DownloadProgress &progress);

signals:
    void changed();

private:
    QString version_ = QStringLiteral("1.0.0");
    bool hasNewVersion_ = false;
    InstallStatus status_ = InstallStatus::start;
    QString buttonText_;
    QString downloadPercent_ = QStringLiteral("0%");
    std::function<void()> onOk_;
    std::function<void()> onCancel_;
};

} // namespace UpdateChecker
