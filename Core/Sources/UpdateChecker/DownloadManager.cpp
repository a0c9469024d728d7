#include "DownloadManager.h"

#include "UpdateAddress.h"

#include <Platform/FileReplacement.h>

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <optional>

namespace {

// How much of the body may wait in memory for the file: the transfer pauses beyond it.
constexpr qint64 readBufferSize = 4 * 1024 * 1024;
// As many as the access manager follows by itself.
constexpr int maximumRedirections = 50;

QString failedText()
{
    return QStringLiteral("下载失败");
}

QString failedText(const QString &description)
{
    return QStringLiteral("下载失败：") + description;
}

QString tooLargeText(qint64 maximumSize)
{
    return failedText(QStringLiteral("the download is larger than %1 bytes").arg(maximumSize));
}

} // namespace

DownloadManager::DownloadManager(QUrl from, QString to, CompletionHandler onCompleted, DownloadLimits limits, QObject *parent)
    : DownloadManager(std::move(from), std::move(to), std::move(onCompleted), sharedNetwork(), limits, parent)
{
}

DownloadManager::DownloadManager(QUrl from, QString to, CompletionHandler onCompleted, QNetworkAccessManager &network,
                                 DownloadLimits limits, QObject *parent)
    : QObject(parent), from_(std::move(from)), to_(std::move(to)), onCompleted_(std::move(onCompleted)), network_(network),
      limits_(limits)
{
}

DownloadManager::~DownloadManager()
{
    stopTransfer();
}

QNetworkAccessManager &DownloadManager::sharedNetwork()
{
    // Never destroyed: a download may still end after the application object is gone.
    static auto *network = new QNetworkAccessManager();
    return *network;
}

void DownloadManager::startDownload(ProgressHandler progressHandler)
{
    progressHandler_ = std::move(progressHandler);
    request(from_);
}

void DownloadManager::request(const QUrl &address)
{
    QNetworkRequest request(address);
    // The access manager reports every redirection and follows none by itself: each hop is held
    // to the rule of the announced address, or a redirection could bring the update over plain
    // http from anywhere.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    // Counted from the last data that moved, not from the start: a large update on a slow line
    // still arrives.
    request.setTransferTimeout(int(limits_.stallTimeout.count()));
    reply_ = network_.get(request);
    reply_->setReadBufferSize(readBufferSize);
    connect(reply_, &QNetworkReply::redirected, this, &DownloadManager::takeRedirection);
    connect(reply_, &QNetworkReply::metaDataChanged, this, &DownloadManager::takeHead);
    connect(reply_, &QNetworkReply::readyRead, this, &DownloadManager::takeBody);
    connect(reply_, &QNetworkReply::finished, this, &DownloadManager::finish);
}

void DownloadManager::takeRedirection(const QUrl &target)
{
    if (reported_ || !reply_)
        return;
    if (!updateAddress(target)) {
        fail(failedText(QStringLiteral("refused a redirection to an address updates are not taken from")));
        return;
    }
    if (++redirections_ > maximumRedirections) {
        fail(failedText(QStringLiteral("too many redirections")));
        return;
    }
    // A request of its own rather than redirectAllowed(): Qt 6.4 may hand the redirection's
    // head to the reply again once it follows, and mixes its fields into the target's.
    releaseReply();
    request(target);
}

void DownloadManager::takeHead()
{
    if (headChecked_ || reported_ || !reply_)
        return;
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        // Not HTTP at all (a file or data address): nothing an update comes from.
        fail(failedText());
        return;
    }
    const int code = status.toInt();
    // A redirection's head says nothing yet: takeRedirection decides on the hop. One that the
    // access manager does not report as such shows a body or ends the reply.
    if (code >= 300 && code < 400 && reply_->bytesAvailable() == 0 && !reply_->isFinished())
        return;
    if (code != 200) {
        fail(failedText());
        return;
    }
    if (announcedLength() > limits_.maximumSize) {
        fail(tooLargeText(limits_.maximumSize));
        return;
    }
    headChecked_ = true;
    // A fresh account may have no download folder yet.
    QDir().mkpath(QFileInfo(to_).absolutePath());
    file_ = std::make_unique<Platform::FileReplacement>(to_);
    if (const std::optional<QString> problem = file_->open())
        fail(failedText(*problem));
}

void DownloadManager::takeBody()
{
    takeHead();
    if (!headChecked_ || reported_ || !reply_)
        return;
    const QByteArray chunk = reply_->readAll();
    if (chunk.isEmpty())
        return;
    // A server without a length, or a compressed body, can only be measured as it is written.
    if (file_->size() + chunk.size() > limits_.maximumSize) {
        fail(tooLargeText(limits_.maximumSize));
        return;
    }
    if (const std::optional<QString> problem = file_->append(chunk)) {
        fail(failedText(*problem));
        return;
    }
    if (progressHandler_)
        progressHandler_({announcedLength(), file_->size()});
}

qint64 DownloadManager::announcedLength() const
{
    // A body the access manager decompresses has another length than the one announced.
    const QByteArray encoding = reply_->rawHeader("Content-Encoding").trimmed().toLower();
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    return length.isValid() && (encoding.isEmpty() || encoding == "identity") ? length.toLongLong() : -1;
}

void DownloadManager::finish()
{
    if (reported_ || !reply_)
        return;
    // Qt ends a transfer that stalled past its time-out as cancelled; every abort of ours comes
    // after the reply was let go, so this one is the time-out.
    if (reply_->error() == QNetworkReply::OperationCanceledError) {
        fail(failedText(QStringLiteral("the transfer stalled: nothing arrived for %1 s").arg(limits_.stallTimeout.count() / 1000.0)));
        return;
    }
    if (reply_->error() != QNetworkReply::NoError) {
        fail(failedText(reply_->errorString()));
        return;
    }
    takeBody();
    if (reported_)
        return;
    if (!headChecked_) {
        fail(failedText());
        return;
    }
    // A connection closed early can end a reply without an error; the announced length tells.
    if (const qint64 announced = announcedLength(); announced >= 0 && file_->size() != announced) {
        fail(failedText(QStringLiteral("the connection closed after %1 of %2 bytes").arg(file_->size()).arg(announced)));
        return;
    }
    if (const std::optional<QString> problem = file_->commit()) {
        fail(failedText(*problem));
        return;
    }
    stopTransfer();
    report(true, QString());
}

void DownloadManager::fail(const QString &message)
{
    stopTransfer();
    report(false, message);
}

void DownloadManager::report(bool success, const QString &message)
{
    if (reported_)
        return;
    reported_ = true;
    // The handler may release this manager; nothing here runs after it.
    const CompletionHandler onCompleted = onCompleted_;
    if (onCompleted)
        onCompleted(success, message);
}

void DownloadManager::stopTransfer()
{
    releaseReply();
    // An uncommitted replacement removes what it wrote; the target stays as it was.
    file_.reset();
}

void DownloadManager::releaseReply()
{
    if (!reply_)
        return;
    reply_->disconnect(this);
    // Not within the reply's own signal, which may be what brought us here.
    QMetaObject::invokeMethod(
        reply_,
        [reply = reply_.data()] {
            reply->abort();
            reply->deleteLater();
        },
        Qt::QueuedConnection);
    reply_.clear();
}
