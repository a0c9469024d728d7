#include "UnprivilegedRun.h"

#include "TestBus.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace TestSupport {

namespace {

// Set in the environment of the run as "nobody", so that it runs the test itself.
constexpr char unprivilegedRunMark[] = "NAVELLO_UNPRIVILEGED_RUN";

bool ownedBy(const QString &path, uid_t user, gid_t group)
{
    return ::chown(QFile::encodeName(path).constData(), user, group) == 0;
}

} // namespace

void runAsUnprivilegedUser(bool &ranElsewhere)
{
    ranElsewhere = false;
    if (::getuid() != 0 || qEnvironmentVariableIsSet(unprivilegedRunMark))
        return;
    ranElsewhere = true;
    const passwd *nobody = ::getpwnam("nobody");
    if (!nobody)
        GTEST_SKIP() << "this machine has no user \"nobody\" to run the test as";
    const uid_t user = nobody->pw_uid;
    const gid_t group = nobody->pw_gid;

    QTemporaryDir folder(QStringLiteral("/tmp/navello-unprivileged-XXXXXX"));
    const QString runtime = folder.filePath(QStringLiteral("runtime"));
    ASSERT_TRUE(folder.isValid() && QDir().mkpath(runtime));
    ASSERT_TRUE(ownedBy(folder.path(), user, group) && ownedBy(runtime, user, group));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    OpenBus bus;
    ASSERT_FALSE(bus.address().isEmpty());

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(unprivilegedRunMark), QStringLiteral("1"));
    environment.insert(QStringLiteral("TMPDIR"), folder.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    QProcess run;
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.setWorkingDirectory(folder.path());
    run.setChildProcessModifier([user, group] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0)
            ::_exit(126);
    });
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QStringLiteral("--gtest_filter=%1.%2").arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()));
    run.start(QCoreApplication::applicationFilePath(), {filter});
    if (!run.waitForStarted())
        GTEST_SKIP() << "this test executable cannot be started as \"nobody\": " << run.errorString().toStdString();
    run.waitForFinished(-1);
    const QString output = QString::fromLocal8Bit(run.readAll());
    if (run.exitStatus() == QProcess::NormalExit && run.exitCode() == 126)
        GTEST_SKIP() << "the run cannot become \"nobody\"";
    if (output.contains(QStringLiteral("[  SKIPPED ]")))
        GTEST_SKIP() << "skipped as \"nobody\":\n" << output.toStdString();
    EXPECT_TRUE(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0 && output.contains(QStringLiteral("[  PASSED  ] 1 test")))
        << "the run as \"nobody\" failed:\n"
        << output.toStdString();
}

} // namespace TestSupport
