#include "UpdateFixtures.h"

#include <UpdateChecker/BundleArchive.h>
#include <UpdateChecker/HostApplication.h>

#include <Support/ProcessProbes.h>

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <archive.h>
#include <archive_entry.h>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace UpdateTests {

void writeArchive(const QString &path, const QList<ArchiveEntry> &entries)
{
    archive *writer = archive_write_new();
    archive_write_add_filter_gzip(writer);
    archive_write_set_format_pax_restricted(writer);
    ASSERT_EQ(archive_write_open_filename(writer, QFile::encodeName(path).constData()), ARCHIVE_OK);
    for (const ArchiveEntry &item : entries) {
        archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname(entry, item.path.toUtf8().constData());
        archive_entry_set_perm(entry, item.mode);
        switch (item.kind) {
        case ArchiveEntry::Kind::file:
            archive_entry_set_filetype(entry, AE_IFREG);
            // The tar header states the size ahead of the data, so it has to be set before the
            // header is written.
            archive_entry_set_size(entry, item.content.size());
            break;
        case ArchiveEntry::Kind::folder:
            archive_entry_set_filetype(entry, AE_IFDIR);
            break;
        case ArchiveEntry::Kind::symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, item.linkTarget.toUtf8().constData());
            break;
        case ArchiveEntry::Kind::hardlink:
            // In tar a hard link is a regular entry that names another entry's path. It gets no
            // size here, and below only Kind::file entries have content written.
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_hardlink(entry, item.linkTarget.toUtf8().constData());
            break;
        case ArchiveEntry::Kind::fifo:
            archive_entry_set_filetype(entry, AE_IFIFO);
            break;
        }
        EXPECT_EQ(archive_write_header(writer, entry), ARCHIVE_OK) << item.path.toStdString();
        if (item.kind == ArchiveEntry::Kind::file)
            archive_write_data(writer, item.content.constData(), size_t(item.content.size()));
        archive_entry_free(entry);
    }
    // Closing writes the end of the archive and flushes the gzip stream; before that the file is
    // not yet whole for signing or reading.
    archive_write_close(writer);
    archive_write_free(writer);
}

QString extractArchive(const QString &archivePath, const QString &folder, const ExtractionLimits &limits)
{
    QFile archive(archivePath);
    // A failure to open comes back as text just as a failed extraction does, so an empty string is
    // the one sign of success.
    if (!archive.open(QIODevice::ReadOnly))
        return archive.errorString();
    return BundleArchive::extract(archive, folder, limits);
}

QList<ArchiveEntry> bundleEntries(const QString &appName, const QString &version)
{
    const QString bundle = appName + QStringLiteral(".app");
    using Kind = ArchiveEntry::Kind;
    // Each folder comes ahead of what lies in it. The program's printf writes no newline, so the
    // marker holds exactly the version, such as 2.0.0. It is written before the exec, which turns
    // the shell into the host with the same process id and working folder.
    return {
        {bundle, Kind::folder, {}, {}, 0755},
        {bundle + QStringLiteral("/Contents"), Kind::folder, {}, {}, 0755},
        {bundle + QStringLiteral("/Contents/Info.plist"), Kind::file, "version " + version.toUtf8(), {}, 0644},
        {bundle + QStringLiteral("/Contents/MacOS"), Kind::folder, {}, {}, 0755},
        {bundle + QStringLiteral("/Contents/MacOS/") + appName, Kind::file,
         "#!/bin/sh\nprintf %s '" + version.toUtf8() + "' > \"$UPDATE_TEST_MARKER\"\n"
         "[ -z \"$UPDATE_TEST_HOST\" ] || exec \"$UPDATE_TEST_HOST\" \"$UPDATE_TEST_HOST_NAME\" </dev/null >/dev/null 2>&1\n",
         {}, 0755},
        {bundle + QStringLiteral("/Contents/Resources"), Kind::folder, {}, {}, 0755},
        {bundle + QStringLiteral("/Contents/Resources/Info.plist"), Kind::symlink, {}, QStringLiteral("../Info.plist"), 0777},
    };
}

RelaunchEnvironment::RelaunchEnvironment(const QString &marker, const QString &hostBusName)
    : marker_(marker), hostBusName_(hostBusName),
      variables_({{"UPDATE_TEST_MARKER", QFile::encodeName(marker)}, {"UPDATE_TEST_HOST", FAKE_HOST_PROGRAM}, {"UPDATE_TEST_HOST_NAME", hostBusName.toUtf8()}})
{
}

RelaunchEnvironment::~RelaunchEnvironment()
{
    // A relaunched bundle's program became the host; it goes the way an update asks it to, or
    // with the test's bus.
    if (!hostIsOnTheBus())
        return;
    // An exception leaving a destructor would end the whole test program, so it becomes a test
    // failure. The variables are restored after this body, when the members go.
    try {
        TestSupport::await(HostApplication::quit(QDBusConnection::sessionBus(), hostBusName_, hostQuitWait));
    } catch (const std::exception &error) {
        ADD_FAILURE() << "the relaunched host did not quit: " << error.what();
    }
}

bool RelaunchEnvironment::hostIsOnTheBus() const
{
    // Looks at the name alone. The first host holds the same name while it runs, so a test waits
    // for its exit before taking true to mean the relaunched one.
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(hostBusName_).value();
}

QByteArray RelaunchEnvironment::relaunchedVersion() const
{
    // The shell creates the marker empty before printf fills it, so the wait is for a size above
    // zero rather than for the file.
    if (!TestSupport::waitUntil([&] { return QFile(marker_).size() > 0; }))
        return {};
    QFile relaunched(marker_);
    return relaunched.open(QIODevice::ReadOnly) ? relaunched.readAll() : QByteArray();
}

QString RelaunchEnvironment::hostFolder() const
{
    const QDBusReply<uint> host = QDBusConnection::sessionBus().interface()->servicePid(hostBusName_);
    if (!host.isValid())
        return {};
    char folder[4096];
    // readlink adds no terminating zero, so its result bounds the text; a failure, -1, gives an
    // empty path.
    const ssize_t length = ::readlink(QByteArray("/proc/" + QByteArray::number(host.value()) + "/cwd").constData(), folder, sizeof folder);
    return QFile::decodeName(QByteArray(folder, length < 0 ? 0 : qsizetype(length)));
}

QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> tree;
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QFileInfo info(entries.next());
        // Relative keys let trees in different places compare equal. The folder itself has no
        // entry, so its own mode is not compared.
        const QString name = QDir(folder).relativeFilePath(info.filePath());
        struct stat status{};
        ::lstat(QFile::encodeName(info.filePath()).constData(), &status);
        // The type bits stay in: a folder with mode 0755 reads "folder 40755".
        const QByteArray mode = QByteArray::number(status.st_mode, 8);
        // Links come first, as isDir() follows them and would take a link to a folder for a
        // folder.
        if (info.isSymLink()) {
            char target[4096];
            const ssize_t length = ::readlink(QFile::encodeName(info.filePath()).constData(), target, sizeof target);
            tree[name] = "link " + mode + " " + QByteArray(target, length < 0 ? 0 : qsizetype(length));
        } else if (info.isDir()) {
            tree[name] = "folder " + mode;
        } else {
            QFile file(info.filePath());
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            tree[name] = "file " + mode + " " + file.readAll();
        }
    }
    return tree;
}

namespace {

QByteArray run(const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("minisign"), arguments);
    // A question on standard input meets its end at once instead of holding the test.
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(30000));
    const QByteArray output = process.readAll();
    EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
    return output;
}

} // namespace

SigningKey::SigningKey()
{
    const QString publicFile = folder_.filePath(QStringLiteral("update.pub"));
    // -W makes a key without a password, so sign() needs no input later.
    run({QStringLiteral("-G"), QStringLiteral("-W"), QStringLiteral("-p"), publicFile, QStringLiteral("-s"), folder_.filePath(QStringLiteral("update.key"))});
    QFile file(publicFile);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // The key is on the second line, below a comment; value(1) is empty when there is no such
    // line.
    publicKey_ = QString::fromLatin1(lines.value(1).trimmed());
}

void SigningKey::sign(const QString &file) const
{
    run({QStringLiteral("-S"), QStringLiteral("-s"), folder_.filePath(QStringLiteral("update.key")), QStringLiteral("-m"), file});
}

FakeHost::FakeHost(FakeHostOptions options) : busName_(QStringLiteral("com.orvanta.navello.test") + QUuid::createUuid().toString(QUuid::Id128).left(12))
{
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!options.busAddress.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), options.busAddress);
        process_.setProcessEnvironment(environment);
    }
    // A test that crashes must not leave the host holding its runner's output open.
    process_.setChildProcessModifier([user = options.user] {
        // After the change of user, which clears the signal.
        if ((user && (::setgid(*user) != 0 || ::setuid(*user) != 0)) || ::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
            ::_exit(126);
    });
    process_.start(QStringLiteral(FAKE_HOST_PROGRAM), {busName_, QString::number(options.quitDelay.count())});
    EXPECT_EQ(TestSupport::firstOutputLine(process_), QByteArray("ready"));
}

FakeHost::~FakeHost()
{
    if (isRunning()) {
        // SIGKILL also ends a host that a test left stopped with SIGSTOP.
        process_.kill();
        process_.waitForFinished();
    }
}

bool FakeHost::waitForExit()
{
    return TestSupport::waitUntil([&] { return !isRunning(); });
}

} // namespace UpdateTests
