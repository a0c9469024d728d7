#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace Platform {
class FileReplacement;
}

// What one download may take: how much it may write, and how long the server may send nothing.
struct DownloadLimits
{
    // Room for any update archive, yet a bound on what a server can make us write.
    qint64 maximumSize = qint64(1) << 30;
    // A server that stops sending would otherwise hold the download, and the window that shows
    // it, for ever.
    std::chrono::milliseconds stallTimeout{30000};
};

// The figures of a running download: the bytes the transfer expects (-1 or 0 when the server
// announced no length) and the bytes written so far.
struct DownloadProgress
{
    qint64 totalUnitCount = 0;
    qint64 completedUnitCount = 0;
};

// Downloads one address to one local file and reports progress and exactly one outcome. The
// body goes straight to a file beside the target, which replaces the target only once the whole
// body has arrived with status 200; anything else leaves the target as it was. A link at the
// target is replaced, never written through.
//
// The transfer stops at the first sign of failure: a status other than 200 (reported as
// "下载失败" before any of the body is taken), a reply that is not HTTP (also "下载失败"), a
// failed transfer, a server that sends nothing for the stall time-out (the head or the body), a
// body shorter than its announced length, a body longer than the maximum size (refused on the
// head's announcement or once the written bytes would pass it), a
// redirection to an address updates are not taken from (see updateAddress; the refused host is
// never contacted), more than 50 redirections or a file that cannot be written ("下载失败：" + a
// description).
//
// Lives on the thread of the network access manager (the event loop's); the two functions are
// called there. Released before its outcome, it stops the transfer and reports nothing.
class DownloadManager : public QObject
{
    Q_OBJECT

public:
    using ProgressHandler = std::function<void(const DownloadProgress &)>;
    using CompletionHandler = std::function<void(bool success, const QString &message)>;

    DownloadManager(QUrl from, QString to, CompletionHandler onCompleted, DownloadLimits limits = {}, QObject *parent = nullptr);
    // With a network access manager of the caller's; it must outlive this manager.
    DownloadManager(QUrl from, QString to, CompletionHandler onCompleted, QNetworkAccessManager &network, DownloadLimits limits = {},
                    QObject *parent = nullptr);
    ~DownloadManager() override;

    QUrl from() const { return from_; }
    QString to() const { return to_; }

    // Starts the transfer; a manager serves one download.
    void startDownload(ProgressHandler progressHandler = {});

    // The network access manager of the downloads, one for the process, made on first use on the
    // event loop's thread and kept until the process ends.
    static QNetworkAccessManager &sharedNetwork();

private:
    void request(const QUrl &address);
    // Allows a hop to an address updates are taken from, as a request of its own.
    void takeRedirection(const QUrl &target);
    void takeHead();
    void takeBody();
    void finish();
    // The body's length as the head announced it, or -1.
    qint64 announcedLength() const;
    void fail(const QString &message);
    void report(bool success, const QString &message);
    void stopTransfer();
    // Drops the reply: nothing it reports reaches this manager any more.
    void releaseReply();

    QUrl from_;
    QString to_;
    CompletionHandler onCompleted_;
    ProgressHandler progressHandler_;
    QNetworkAccessManager &network_;
    DownloadLimits limits_;
    QPointer<QNetworkReply> reply_;
    std::unique_ptr<Platform::FileReplacement> file_;
    int redirections_ = 0;
    bool headChecked_ = false;
    bool reported_ = false;
};
