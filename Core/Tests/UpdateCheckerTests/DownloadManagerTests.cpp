/*
 * Downloads from servers on the local machine and checks the reported outcome, the progress and
 * the target file. start() creates the manager, whose callbacks append to the fixture's vectors,
 * and awaitOutcome() runs the event loop until the transfer has ended; replies have to be
 * registered on the server before start(). Failure rows cover bad statuses, broken or stalled
 * bodies and size limits, with an older target that must survive. Redirection rows add a second
 * server standing for other machines, which must receive no request.
 */
#include <UpdateChecker/DownloadManager.h>

#include <Support/AwaitHelpers.h>
#include <Support/HttpSupport/LoopbackHttpServer.h>
#include <Support/NamedRow.h>

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QSslError>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using TestSupport::CannedReply;
using TestSupport::LoopbackHttpServer;
using TestSupport::waitUntil;

namespace {

struct Outcome
{
    bool success = false;
    QString message;
};

// Since 7 and 251 share no factor, the pattern repeats only every 251 bytes: byte 1 is 7, byte 35
// is 245 and byte 36 is 1. That is out of step with block sizes that are powers of two, so a lost,
// doubled or swapped block changes the content.
QByteArray archiveBytes(qsizetype size)
{
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(i * 7 % 251);
    return bytes;
}

// One download into a folder of the test's own, with everything it reported.
class DownloadTest : public ::testing::Test
{
protected:
    QString target() const { return folder.filePath(QStringLiteral("navello-temp.tar.gz")); }

    void writeTarget(const QByteArray &content) const
    {
        QFile file(target());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // A missing file and an empty one both give an empty array, so tests for a missing target ask
    // QFile::exists instead.
    QByteArray targetContent() const
    {
        QFile file(target());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The manager is kept in the fixture, because releasing it ends the transfer. Both callbacks
    // write to the fixture's vectors, so they must not run after it is gone.
    void start(const QUrl &from, DownloadLimits limits = {})
    {
        manager = std::make_unique<DownloadManager>(
            from, target(), [this](bool success, const QString &message) { outcomes.push_back({success, message}); }, network,
            limits);
        manager->startDownload([this](const DownloadProgress &progress) { progresses.push_back(progress); });
    }

    // Runs until the outcome has come and the transfer is gone, so that a second outcome, which
    // would come from the same transfer, has had its chance.
    void awaitOutcome()
    {
        // Replies are children of their access manager, so an empty list means they have been
        // deleted. A timeout here returns only from this helper; that is why the tests assert the
        // number of outcomes before they read the first.
        ASSERT_TRUE(waitUntil([&] { return !outcomes.empty() && network.findChildren<QNetworkReply *>().isEmpty(); }));
    }

    QTemporaryDir folder;
    LoopbackHttpServer server;
    QNetworkAccessManager network;
    // Declared after the network and the server, so it is destroyed before them.
    std::unique_ptr<DownloadManager> manager;
    std::vector<Outcome> outcomes;
    std::vector<DownloadProgress> progresses;
};

} // namespace

TEST_F(DownloadTest, aWholeBodyReplacesAnExistingTargetAfterProgressAndOneSuccess)
{
    // The odd 17 bytes leave a partial last piece, which must be written and counted too.
    const QByteArray body = archiveBytes(3 * 1024 * 1024 + 17);
    server.on("GET", "/update.tar.gz", CannedReply::withStatus(200, body));
    writeTarget("an older download");

    start(server.url("/update.tar.gz"));
    awaitOutcome();

    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].success);
    EXPECT_EQ(outcomes[0].message, QString());
    EXPECT_EQ(targetContent(), body);
    ASSERT_FALSE(progresses.empty());
    // Starting from 0 and comparing strictly, the loop rejects an empty first report, a repeated
    // one and one that goes back. The last report has to reach the full size.
    qint64 previous = 0;
    for (const DownloadProgress &progress : progresses) {
        EXPECT_EQ(progress.totalUnitCount, body.size());
        EXPECT_GT(progress.completedUnitCount, previous);
        previous = progress.completedUnitCount;
    }
    EXPECT_EQ(previous, body.size());
    // Nothing but the target is left in its folder.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("navello-temp.tar.gz")});
}

TEST_F(DownloadTest, aBodyWithoutAnnouncedLengthReportsAnUnknownTotal)
{
    const QByteArray body = archiveBytes(200 * 1024);
    server.on("GET", "/update.tar.gz", CannedReply::unannounced(body));

    start(server.url("/update.tar.gz"));
    awaitOutcome();

    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].success) << outcomes[0].message.toStdString();
    EXPECT_EQ(targetContent(), body);
    ASSERT_FALSE(progresses.empty());
    // Qt gives -1 for a length it does not know; 0 is accepted as well, but no positive total may
    // be invented.
    for (const DownloadProgress &progress : progresses)
        EXPECT_LE(progress.totalUnitCount, 0);
    EXPECT_EQ(progresses.back().completedUnitCount, body.size());
}

namespace {

struct FailureCase
{
    const char *name;
    // A function rather than a reply, so that large bodies are built only when their row runs.
    std::function<CannedReply()> reply;
    // The whole message, or its beginning when it ends with the full-width colon.
    QString message;
    DownloadLimits limits = {};
    // Whether some of the body is written before the failure shows.
    bool writesPartOfBody = false;
};

using TestSupport::PrintTo;

// 64 * 1024 is the 65536 spelled out in tooLarge, and 300 ms is the "0.3 s" in the stall messages,
// so each number has to change together with its text.
constexpr qint64 smallLimit = 64 * 1024;
constexpr std::chrono::milliseconds shortStall{300};

const QString tooLarge = QStringLiteral("下载失败：the download is larger than 65536 bytes");

// A body that the access manager inflates far beyond the length its head announces. HTTP's
// deflate is a zlib stream: qCompress's output without its length prefix.
CannedReply compressedBeyond(qint64 size)
{
    // A mebibyte of zeros shrinks to about a kilobyte, so the announced length is far below the
    // limit of 65536 bytes. Only counting the inflated bytes can stop this transfer.
    CannedReply reply = CannedReply::withStatus(200, qCompress(QByteArray(size, '\0')).mid(4));
    reply.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("deflate")));
    return reply;
}

class DownloadFailure : public DownloadTest, public ::testing::WithParamInterface<FailureCase>
{
};

} // namespace

TEST_P(DownloadFailure, stopsTheTransferAndReportsOneFailureWithTheTargetUntouched)
{
    server.on("GET", "/update.tar.gz", GetParam().reply());
    // The older content shows whether a failed download opened, emptied or replaced the target.
    writeTarget("the previous download");

    start(server.url("/update.tar.gz"), GetParam().limits);
    awaitOutcome();

    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(outcomes[0].success);
    // A message ending in the colon goes on with a reason that the row does not fix, so only its
    // beginning is compared.
    if (GetParam().message.endsWith(u'：'))
        EXPECT_TRUE(outcomes[0].message.startsWith(GetParam().message)) << outcomes[0].message.toStdString();
    else
        EXPECT_EQ(outcomes[0].message, GetParam().message);
    // Rows that fail before any body is accepted must report no progress at all. The others may
    // report some, but are not required to.
    EXPECT_TRUE(progresses.empty() || GetParam().writesPartOfBody);
    // The count must not pass the limit even for a moment, so a piece that would cross it may not
    // be reported.
    for (const DownloadProgress &progress : progresses)
        EXPECT_LE(progress.completedUnitCount, GetParam().limits.maximumSize);
    EXPECT_EQ(targetContent(), QByteArray("the previous download"));
    // The one file is the target; a partial download left behind would be a second.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// Fields a row leaves out keep their defaults, so without writesPartOfBody progress counts as an
// error. The row announcedBeyondTheLimit announces 65537 bytes, one more than allowed, and has to
// fail on the head alone. The endless body without a length can be stopped only by counting what
// arrives.
INSTANTIATE_TEST_SUITE_P(
    Replies, DownloadFailure,
    ::testing::Values(
        // The body never ends: only a stopped transfer lets the outcome come.
        FailureCase{.name = "notFoundWithEndlessBody",
                    .reply =
                        [] {
                            CannedReply reply = CannedReply::endlessJson("{\"error\": \"not found\"}");
                            // The body stays endless; only the status is changed, so the failure
                            // must come from the head without waiting for the body to finish.
                            reply.status = 404;
                            return reply;
                        },
                    .message = QStringLiteral("下载失败")},
        FailureCase{.name = "serverError",
                    .reply = [] { return CannedReply::withStatus(500, "oops"); },
                    .message = QStringLiteral("下载失败")},
        FailureCase{.name = "droppedMidBody",
                    .reply = [] { return CannedReply::droppedMidBody(archiveBytes(64 * 1024), 1024 * 1024); },
                    .message = QStringLiteral("下载失败："),
                    .writesPartOfBody = true},
        // Half the body, then nothing while the connection stays open.
        FailureCase{.name = "stalledMidBody",
                    .reply = [] { return CannedReply::stalledMidBody(archiveBytes(32 * 1024), 64 * 1024); },
                    .message = QStringLiteral("下载失败：the transfer stalled: nothing arrived for 0.3 s"),
                    .limits = {.stallTimeout = shortStall},
                    .writesPartOfBody = true},
        // The head never comes.
        FailureCase{.name = "neverAnswered",
                    .reply = [] { return CannedReply::stalled(); },
                    .message = QStringLiteral("下载失败：the transfer stalled: nothing arrived for 0.3 s"),
                    .limits = {.stallTimeout = shortStall}},
        // The body would follow the head, but the head is enough.
        FailureCase{.name = "announcedBeyondTheLimit",
                    .reply = [] { return CannedReply::announcing(smallLimit + 1); },
                    .message = tooLarge,
                    .limits = {.maximumSize = smallLimit}},
        FailureCase{.name = "endlessWithoutLength",
                    .reply = [] { return CannedReply::endlessJson(archiveBytes(16 * 1024)); },
                    .message = tooLarge,
                    .limits = {.maximumSize = smallLimit},
                    .writesPartOfBody = true},
        FailureCase{.name = "inflatedBeyondTheLimit",
                    .reply = [] { return compressedBeyond(1024 * 1024); },
                    .message = tooLarge,
                    .limits = {.maximumSize = smallLimit},
                    .writesPartOfBody = true}),
    TestSupport::RowName());

namespace {

// Stands for every other machine: requests for update.example go to a recording server as to a
// proxy, so that the test sees any request that would have left this one.
class ElsewhereProxy : public QNetworkProxyFactory
{
public:
    explicit ElsewhereProxy(quint16 port) : port_(port) {}

    // The access manager asks this for each connection. A plain HTTP request sent through a proxy
    // arrives there as an ordinary request, so the server can record it, and update.example never
    // has to be looked up by name. Other hosts are reached directly, which keeps the local servers
    // out of the proxy.
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        if (query.peerHostName() == u"update.example")
            return {QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), port_)};
        return {QNetworkProxy(QNetworkProxy::NoProxy)};
    }

private:
    quint16 port_;
};

struct RedirectionCase
{
    const char *name;
    LoopbackHttpServer::Transport transport;
    // A bare path is resolved against the address that was requested and so stays on the origin
    // server; a full address names another host.
    const char *location;
    // Empty when the redirection is followed to the end.
    QString failure;
};

const QString refused = QStringLiteral("下载失败：refused a redirection to an address updates are not taken from");

class DownloadRedirection : public DownloadTest, public ::testing::WithParamInterface<RedirectionCase>
{
protected:
    DownloadRedirection()
    {
        // The access manager takes ownership of the factory. The recording server is a member, so
        // it already exists and has its port when this body runs.
        network.setProxyFactory(new ElsewhereProxy(elsewhere.port()));
        // The origin's certificate is the test's own.
        QObject::connect(&network, &QNetworkAccessManager::sslErrors,
                         [](QNetworkReply *reply, const QList<QSslError> &) { reply->ignoreSslErrors(); });
    }

    // GoogleTest sets the parameter before it constructs the fixture, so GetParam() can already be
    // used here.
    LoopbackHttpServer origin{GetParam().transport};
    LoopbackHttpServer elsewhere;
};

} // namespace

TEST_P(DownloadRedirection, isFollowedOnlyToAnAddressUpdatesComeFrom)
{
    // In the row inALoop the location is this same path, so each request gets the redirection
    // again until the manager gives up.
    origin.on("GET", "/update.tar.gz", CannedReply::redirect(QUrl(QString::fromLatin1(GetParam().location))));
    origin.on("GET", "/moved.tar.gz", CannedReply::withStatus(200, "the update"));
    writeTarget("the previous download");

    start(origin.url("/update.tar.gz"));
    awaitOutcome();

    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].success, GetParam().failure.isEmpty());
    EXPECT_EQ(outcomes[0].message, GetParam().failure);
    // A refused redirection has to leave the older target as it was, not only report a failure.
    EXPECT_EQ(targetContent(), GetParam().failure.isEmpty() ? QByteArray("the update") : QByteArray("the previous download"));
    // The text after << is evaluated only when the check fails, and then the list has a first
    // request to show.
    EXPECT_TRUE(elsewhere.requests().isEmpty()) << elsewhere.requests().first().target.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Hops, DownloadRedirection,
    ::testing::Values(RedirectionCase{"toAnotherPathHere", LoopbackHttpServer::Transport::plain, "/moved.tar.gz", {}},
                      RedirectionCase{"toPlainHttpElsewhere", LoopbackHttpServer::Transport::plain,
                                      "http://update.example/moved.tar.gz", refused},
                      RedirectionCase{"fromHttpsToPlainHttpElsewhere", LoopbackHttpServer::Transport::tls,
                                      "http://update.example/moved.tar.gz", refused},
                      RedirectionCase{"inALoop", LoopbackHttpServer::Transport::plain, "/update.tar.gz",
                                      QStringLiteral("下载失败：too many redirections")}),
    TestSupport::RowName());

// A file address gives a reply without any HTTP status, and that must count as a failure even
// though its bytes can be read.
TEST_F(DownloadTest, aReplyThatIsNotHttpIsOneFailure)
{
    QFile source(folder.filePath(QStringLiteral("local.tar.gz")));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write("local bytes");
    source.close();

    start(QUrl::fromLocalFile(source.fileName()));
    awaitOutcome();

    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(outcomes[0].success);
    EXPECT_EQ(outcomes[0].message, QStringLiteral("下载失败"));
    // No older target is written in this test, so any file at that path would have come from the
    // refused reply.
    EXPECT_FALSE(QFile::exists(target()));
}

TEST_F(DownloadTest, aManagerReleasedMidTransferStopsItAndReportsNothing)
{
    // The head announces 1 MiB and the body does not follow, so the transfer is still open when
    // the manager is released.
    server.on("GET", "/update.tar.gz", CannedReply::announcing(1024 * 1024));

    start(server.url("/update.tar.gz"));
    // Waiting until the server holds the stalled reply makes sure the request has really arrived;
    // released earlier, the manager might have had no transfer to stop.
    ASSERT_TRUE(waitUntil([&] { return server.stalledCount() == 1; }));
    manager.reset();

    // The deleted reply shows that the transfer was stopped. The event loop also runs meanwhile,
    // so a late outcome would have been recorded before the next check.
    ASSERT_TRUE(waitUntil([&] { return network.findChildren<QNetworkReply *>().isEmpty(); }));
    EXPECT_TRUE(outcomes.empty());
    EXPECT_FALSE(QFile::exists(target()));
}
