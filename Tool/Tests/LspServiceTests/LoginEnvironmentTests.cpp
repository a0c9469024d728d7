/*
 * Checks how the agent's environment is obtained: a login shell is run, its listing of variables
 * is parsed, and the current environment takes its place when that yields nothing usable. The
 * parser, the choice of shell and the variables given to the shell are tested directly from
 * tables. The complete read is tested with small scripts written to a temporary folder, which can
 * print, fail, crash or hang on demand. Later tests check that neither processes nor descriptors
 * stay behind.
 */
#include <LspService/EnvironmentListing.h>
#include <LspService/LoginEnvironment.h>


#include <Support/AwaitHelpers.h>
#include <Support/ProcessProbes.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <map>

#include <sys/wait.h>

using namespace std::chrono_literals;

namespace {

using Variables = std::map<QString, QString>;

// An ordered map can be written as a literal in the tables and compared without regard to the
// order in which keys() lists the names.
Variables variablesOf(const QProcessEnvironment &environment)
{
    Variables variables;
    for (const QString &name : environment.keys())
        variables[name] = environment.value(name);
    return variables;
}

QProcessEnvironment environmentOf(const Variables &variables)
{
    QProcessEnvironment environment;
    for (const auto &[name, value] : variables)
        environment.insert(name, value);
    return environment;
}

// Shell scripts that stand in for the user's shell.
class FakeShells
{
public:
    // Writes an executable script and returns its path. The file is closed on return, which has to
    // happen before the script is run, because Linux refuses to execute a file that is still open
    // for writing.
    QString add(const QString &name, const QByteArray &body) const
    {
        const QString path = folder_.filePath(name);
        QFile file(path);
        // A function that returns a value cannot use ASSERT_TRUE, so the failure is recorded and
        // the path is returned all the same.
        if (!file.open(QIODevice::WriteOnly))
            ADD_FAILURE() << "cannot write " << path.toStdString();
        file.write("#!/bin/sh\n" + body);
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }

    // Creates nothing, so a name that was never added gives the path of a shell that does not
    // exist.
    QString path(const QString &name) const { return folder_.filePath(name); }

private:
    // Deletes the folder with its scripts on destruction, so the object must outlive every read
    // that uses them.
    QTemporaryDir folder_;
};

// An environment that runs the shell and holds one variable of its own.
QProcessEnvironment currentWithShell(const QString &shell)
{
    // NAVELLO_CURRENT tells the two outcomes apart: no script prints it, so finding it in a result
    // means the current environment was used.
    return environmentOf({{"SHELL", shell}, {"NAVELLO_CURRENT", "kept"}});
}

QProcessEnvironment readWith(const QString &shell, std::chrono::milliseconds timeout = LoginEnvironment::defaultTimeout)
{
    // The temporary LoginEnvironment lives until the end of the full expression, and therefore
    // until await has returned. The account has no home directory and no shell, which leaves those
    // to the defaults.
    return TestSupport::await(LoginEnvironment(timeout, currentWithShell(shell), UserAccount{"someone", {}, {}}).read());
}

} // namespace

TEST(EnvironmentListing, SplitsEachLineAtItsFirstEqualsSignAndTrimsBothSides)
{
    // Only the first equals sign separates, so the URL keeps "a=1&b=2" in its value. Lines without
    // a name or without the sign are dropped, an empty value is kept, and a later duplicate wins.
    // A function spread over lines keeps just its first one, as the closing brace has no equals
    // sign. Trimming also removes the carriage returns.
    const struct
    {
        const char *output;
        Variables variables;
    } cases[] = {
        {"", {}},
        {"\n\n", {}},
        {"no variable here\n", {}},
        {"A=1\nB=2\n", {{"A", "1"}, {"B", "2"}}},
        {"URL=https://h.example/?a=1&b=2\n", {{"URL", "https://h.example/?a=1&b=2"}}},
        {"  SPACED \t=  some value  \n", {{"SPACED", "some value"}}},
        {"EMPTY=\n", {{"EMPTY", ""}}},
        {"=nameless\n  =also nameless\n", {}},
        {"A=1\r\nB=2\r\n", {{"A", "1"}, {"B", "2"}}},
        {"A=first\nA=second\n", {{"A", "second"}}},
        {"F=() {  echo hi\n}\nG=1", {{"F", "() {  echo hi"}, {"G", "1"}}},
    };
    for (const auto &[output, variables] : cases)
        EXPECT_EQ(variablesOf(parseEnvironmentListing(output)), variables) << output;
}

TEST(LoginEnvironment, RunsTheUsersShell)
{
    // The order is SHELL, then the account's shell, then /bin/bash. An empty SHELL counts as
    // missing.
    const struct
    {
        Variables current;
        UserAccount account;
        const char *shell;
    } cases[] = {
        {{{"SHELL", "/bin/zsh"}}, {"someone", "/home/someone", "/bin/fish"}, "/bin/zsh"},
        {{{"SHELL", ""}}, {"someone", "/home/someone", "/bin/fish"}, "/bin/fish"},
        {{}, {"someone", "/home/someone", "/bin/fish"}, "/bin/fish"},
        {{}, {"someone", {}, {}}, "/bin/bash"},
    };
    for (const auto &[current, account, shell] : cases)
        EXPECT_EQ(LoginEnvironment(1s, environmentOf(current), account).shell(), shell);
}

TEST(LoginEnvironment, GivesTheShellTermHomeAndPathWhereTheyAreMissing)
{
    const QString defaultPath = QStringLiteral("/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin");
    // Values that are present are left alone, as the last row shows. A missing HOME comes from the
    // account's home directory or, where that is empty too, from "/home/" and the user name.
    const struct
    {
        Variables current;
        UserAccount account;
        Variables shellEnvironment;
    } cases[] = {
        {{{"A", "1"}}, {"someone", "/srv/someone", {}}, {{"A", "1"}, {"TERM", "xterm-256color"}, {"HOME", "/srv/someone"}, {"PATH", defaultPath}}},
        {{}, {"someone", {}, {}}, {{"TERM", "xterm-256color"}, {"HOME", "/home/someone"}, {"PATH", defaultPath}}},
        {{{"TERM", "dumb"}, {"HOME", "/h"}, {"PATH", "/p"}}, {"someone", "/srv/someone", {}}, {{"TERM", "dumb"}, {"HOME", "/h"}, {"PATH", "/p"}}},
    };
    for (const auto &[current, account, shellEnvironment] : cases)
        EXPECT_EQ(variablesOf(LoginEnvironment(1s, environmentOf(current), account).shellEnvironment()), shellEnvironment);
}

// The agent gets what the shell printed, and nothing else.
TEST(LoginEnvironment, IsWhatTheLoginShellPrints)
{
    const FakeShells shells;
    // The script exits with 9 unless it is called with exactly "-ilc" and "/usr/bin/env". That
    // would bring back the current environment and fail the comparison, so the arguments are
    // tested too. The complaint on standard error must not reach the result.
    const QString shell = shells.add(QStringLiteral("printing"),
                                     "[ \"$1\" = -ilc ] && [ \"$2\" = /usr/bin/env ] && [ $# = 2 ] || exit 9\n"
                                     "echo 'an interactive shell without a terminal complains' >&2\n"
                                     "printf 'TERM_SEEN=%s\\nHOME_SEEN=%s\\nPATH_SEEN=%s\\n' \"$TERM\" \"$HOME\" \"$PATH\"\n"
                                     "printf '  SPACED  =  a = b  \\nnot a variable\\n'\n");
    EXPECT_EQ(variablesOf(readWith(shell)), (Variables{
                                                {"TERM_SEEN", "xterm-256color"},
                                                {"HOME_SEEN", "/home/someone"},
                                                {"PATH_SEEN", "/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin"},
                                                {"SPACED", "a = b"},
                                            }));
}

TEST(LoginEnvironment, ReadsARealLoginShell)
{
    QProcessEnvironment current = QProcessEnvironment::systemEnvironment();
    // Fixes the shell, so the result does not depend on the one the user running the tests has
    // chosen.
    current.insert(QStringLiteral("SHELL"), QStringLiteral("/bin/bash"));
    // The value holds an equals sign and a space, both of which must survive the way through the
    // real shell and the parser.
    current.insert(QStringLiteral("NAVELLO_PROBE"), QStringLiteral("a=b c"));
    const QProcessEnvironment environment = TestSupport::await(LoginEnvironment(LoginEnvironment::defaultTimeout, current).read());
    EXPECT_EQ(environment.value(QStringLiteral("NAVELLO_PROBE")), "a=b c");
    EXPECT_TRUE(environment.contains(QStringLiteral("PATH")));
}

TEST(LoginEnvironment, IsTheCurrentEnvironmentWhenTheShellGivesNone)
{
    const FakeShells shells;
    // In order: a shell that cannot start, one that prints nothing, one whose output has no
    // variable, one that fails and one killed by a signal. The last two print A=1 first, so output
    // alone is not enough: the shell must also end normally with status 0.
    const QString cases[] = {
        shells.path(QStringLiteral("no-such-shell")),
        shells.add(QStringLiteral("silent"), "exit 0\n"),
        shells.add(QStringLiteral("no-variables"), "echo 'no variable here'\n"),
        shells.add(QStringLiteral("failing"), "echo 'A=1'\nexit 3\n"),
        shells.add(QStringLiteral("crashing"), "echo 'A=1'\nkill -9 $$\n"),
    };
    for (const QString &shell : cases)
        EXPECT_EQ(readWith(shell), currentWithShell(shell)) << shell.toStdString();
}

// A shell that hangs is killed at the time-out, and reaped; the agent then starts with the
// current environment.
TEST(LoginEnvironment, GivesUpOnAShellThatRunsPastTheTimeout)
{
    const FakeShells shells;
    // exec turns the shell itself into sleep, so killing that one process leaves no grandchild.
    // The A=1 printed before the hang must be discarded.
    const QString shell = shells.add(QStringLiteral("hanging"), "echo A=1\nexec /bin/sleep 60\n");

    EXPECT_EQ(readWith(shell, 100ms), currentWithShell(shell));
    // Each test runs in a process of its own, so the shell was its only child.
    errno = 0;
    // With WNOHANG, waitpid gives 0 while a child still runs and the child's id if it was waiting
    // to be reaped. Only -1 with ECHILD means that no child is left.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD) << "the shell still runs, or was not reaped";
}

TEST(LoginEnvironment, LeavesNoDescriptorOpen)
{
    const FakeShells shells;
    const QString printing = shells.add(QStringLiteral("printing"), "echo A=1\n");
    const QString hanging = shells.add(QStringLiteral("hanging"), "exec /bin/sleep 60\n");
    // One read comes before the count, so descriptors that are opened once and then kept belong to
    // the baseline.
    readWith(printing);
    const int before = TestSupport::openDescriptorCount();
    for (int round = 0; round < 10; ++round) {
        readWith(printing);
        // Each round takes the three ways a read can end: success, time-out and a shell that
        // cannot start. The short time-out keeps ten rounds quick.
        readWith(hanging, 20ms);
        readWith(shells.path(QStringLiteral("missing")));
    }
    EXPECT_EQ(TestSupport::openDescriptorCount(), before);
}

TEST(UserAccount, IsTheProcesssUser)
{
    QProcess id;
    id.start(QStringLiteral("id"), {QStringLiteral("-un")});
    ASSERT_TRUE(id.waitForFinished());
    const UserAccount account = UserAccount::current();
    // The output of id ends in a newline, which has to be trimmed before the names can match.
    EXPECT_EQ(account.userName, QString::fromLocal8Bit(id.readAllStandardOutput()).trimmed());
    EXPECT_FALSE(account.homeDirectory.isEmpty());
    EXPECT_EQ(account.home(), account.homeDirectory);
}
