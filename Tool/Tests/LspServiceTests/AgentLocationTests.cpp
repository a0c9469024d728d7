/*
 * Checks how the path of the language server executable is worked out: the file name follows from
 * the machine's architecture, and the file has to lie in the resources folder of a bundle. A
 * throwaway bundle is built on disk and filled with files, then an AgentLocation is asked for the
 * path, which it returns or refuses with an LspServiceError. The last test takes the bundle made
 * by the build instead, starts the agent found there and sends it an initialize request. The
 * working folder, PATH and the main bundle path belong to the whole process, so a test that
 * changes one sets it again before it ends.
 */
#include <LspService/AgentLocation.h>
#include <LspService/LanguageServer/InitializeResult.h>
#include <LspService/LanguageServer/OxProcessChannel.h>
#include <LspService/LanguageServer/OxServerConnection.h>
#include <LspService/LspServiceError.h>

#include <Support/AwaitHelpers.h>
#include <Support/CapturingLogSink.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using Platform::Bundle;

namespace {

// A bundle with an empty Contents/Resources.
struct TemporaryBundle
{
    // Has to stay above bundle, whose path is built from it, because members are initialised in
    // the order they are declared. The folder is deleted with its contents when the struct is
    // destroyed.
    QTemporaryDir folder;
    Bundle bundle{folder.filePath(QStringLiteral("Test.app"))};

    TemporaryBundle() { QDir().mkpath(bundle.resourcesPath()); }

    QString addResource(const QString &name) const
    {
        const QString path = QDir(bundle.resourcesPath()).filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            ADD_FAILURE() << "cannot write " << path.toStdString();
        // The owner's execute bit makes the empty file count as a program. It is only looked up,
        // not run.
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        return path;
    }
};

// Turns the exception into a value to compare, so the calling test carries on and can restore the
// state it changed. If nothing is thrown, the recorded failure fails the test whatever kind is
// returned.
LspServiceError::Kind missingAgentFrom(const AgentLocation &location)
{
    try {
        location.executablePath();
    } catch (const LspServiceError &error) {
        return error.kind();
    }
    ADD_FAILURE() << "no error thrown";
    return {};
}

} // namespace

TEST(AgentLocation, NamesTheAgentAfterTheMachinesArchitecture)
{
    const struct
    {
        const char *machine;
        const char *architecture;
    } cases[] = {
        {"x86_64", "x64"},
        {"aarch64", "aarch64"},
        {"arm64", "arm64"},
        {"ppc64le", "ppc64le"},
        {"i686", "i686"},
    };
    // Of these names only x86_64 changes, to x64, which gives language-server-macos-x64. The
    // others pass through as they are, i686 included.
    for (const auto &[machine, architecture] : cases) {
        EXPECT_EQ(AgentLocation::architecture(machine), architecture) << machine;
        EXPECT_EQ(AgentLocation::executableName(machine), QStringLiteral("language-server-macos-") + architecture) << machine;
    }
    // The host's own name differs from machine to machine, so no fixed value can be expected.
    EXPECT_FALSE(AgentLocation::machineName().isEmpty());
}

TEST(AgentLocation, FindsTheAgentInTheBundlesResourcesAndLogsThePlatform)
{
    const TemporaryBundle temporary;
    const QString agent = temporary.addResource(QStringLiteral("language-server-macos-x64"));
    const TestSupport::ScopedLogCapture log;

    EXPECT_EQ(AgentLocation(temporary.bundle, QStringLiteral("x86_64")).executablePath(), agent);
    const QStringList lines = log->messagesContaining(QStringLiteral("message: platformx64"));
    // An assertion that ends the test, because the next checks index the first line.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QLatin1String("[INFO]")));
    EXPECT_TRUE(lines[0].endsWith(QLatin1String("message: platformx64")));
    // The caller's function is the one on the line.
    EXPECT_TRUE(lines[0].contains(QLatin1String("function: AgentLocation_FindsTheAgentInTheBundlesResourcesAndLogsThePlatform_Test::TestBody")));
}

// Only Contents/Resources counts: an agent of that name in the working folder, on PATH, or
// built for another machine is never taken.
TEST(AgentLocation, AnAgentMissingFromTheResourcesIsAnError)
{
    const TemporaryBundle temporary;
    temporary.addResource(QStringLiteral("language-server-macos-aarch64"));
    // A folder bearing exactly the wanted name must not pass for the agent.
    QDir().mkpath(QDir(temporary.bundle.resourcesPath()).filePath(QStringLiteral("language-server-macos-x64/")));
    QTemporaryDir elsewhere;
    const QString strayAgent = elsewhere.filePath(QStringLiteral("language-server-macos-x64"));
    QFile(strayAgent).open(QIODevice::WriteOnly);
    // The stray file is executable, so that only its place can be the reason for not taking it.
    QFile::setPermissions(strayAgent, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QString workingFolder = QDir::currentPath();
    const QByteArray path = qgetenv("PATH");
    QDir::setCurrent(elsewhere.path());
    qputenv("PATH", QFile::encodeName(elsewhere.path()) + ":" + path);

    EXPECT_EQ(missingAgentFrom(AgentLocation(temporary.bundle, QStringLiteral("x86_64"))), LspServiceError::Kind::agentExecutableMissing);

    QDir::setCurrent(workingFolder);
    qputenv("PATH", path);
}

TEST(AgentLocation, LooksInTheRunningBundleByDefault)
{
    const TemporaryBundle temporary;
    // Named after the machine running the test, since the default AgentLocation below is given no
    // machine name.
    const QString agent = temporary.addResource(AgentLocation::executableName(AgentLocation::machineName()));
    Bundle::setMainBundlePath(temporary.bundle.bundlePath());
    EXPECT_EQ(AgentLocation().executablePath(), agent);
    Bundle::setMainBundlePath({});
}

// The build puts the stand-in agent into the product's bundle, so the product runs on a machine
// without the real agent.
TEST(AgentLocation, TheBuiltBundleHoldsAnAgentThatAnswers)
{
    const QString agent = AgentLocation(Bundle(QStringLiteral(NAVELLO_BUNDLE_DIR))).executablePath();
    EXPECT_EQ(agent, QStringLiteral(NAVELLO_BUNDLED_AGENT));
    EXPECT_TRUE(QFileInfo(agent).isExecutable());

    // Being executable is not enough: the agent is started and has to answer a real request with
    // its server info.
    const AgentProcessChannel process = TestSupport::await(oxProcessChannel({agent, {}, std::nullopt, std::nullopt}, {}));
    const std::shared_ptr<OxServerConnection> connection = OxServerConnection::create(process.channel);
    const InitializeResult result = TestSupport::await(connection->sendRequest<InitializeResult>(ClientRequest::initialize(InitializeParams{})));
    EXPECT_TRUE(result.serverInfo.has_value());
}
