/*
 * Checks how the launch agent is installed and removed: the exact property list, when an existing
 * one is kept or replaced, what launchctl is called with, and which error a failure gives. An
 * Installer makes a bundle with an identifier of its own and puts a recording script in
 * launchctl's place; a test prepares files, awaits the setup, then reads the files and the
 * script's records. A second group starts our launchctl directly as a process and looks at the
 * D-Bus activation file it writes and removes.
 */
#include <LaunchAgentManager/LaunchAgentManager.h>

#include <Platform/ActivationFile.h>
#include <Platform/ProgramTable.h>
#include <Platform/UserDirectories.h>
#include <Preferences/UserDefaults.h>

#include <Support/AwaitHelpers.h>
#include <Support/NamedRow.h>
#include <Support/ScopedEnvironment.h>
#include <Support/TemporaryMainBundle.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

using TestSupport::await;

// A file that is missing or cannot be opened reads as empty. Tests use this: a launchctl that did
// not run leaves no record, and that compares equal to QByteArray().
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The folder must exist already. A failing ASSERT_TRUE leaves this helper, not the test that
// called it, and needs it to return void. Permissions are set after closing, so the launchctl
// script becomes executable once its text is complete.
void writeFile(const QString &path, const QByteArray &content, QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();
    QFile::setPermissions(path, permissions);
}

// A main bundle of its own with a bundle identifier base of its own, a launchctl that is a
// script recording that it ran (with what and in which environment), and the launch-agents
// folder's parent in place.
struct Installer
{
    // The members are initialised before this body runs, so base, folder and bundle are ready
    // here. With withLibrary false the Library folder is not created, which makes the setup fail
    // at its folder.
    explicit Installer(const QByteArray &launchctlBody = "exit 0\n", bool withLibrary = true)
    {
        bundle.writeInfo(QVariantMap{{QStringLiteral("BUNDLE_IDENTIFIER_BASE"), base},
                                     {QStringLiteral("CFBundleIdentifier"), base},
                                     {QStringLiteral("CFBundleVersion"), QStringLiteral("42")}});
        if (withLibrary)
            QDir().mkpath(QDir(Platform::homeDirectory()).filePath(QStringLiteral("Library")));
        // The script writes its records before launchctlBody, so they exist even when the body
        // fails or kills the shell. The redirection starts the file anew at each run: after a load
        // and an unload, runs holds the unload alone. echo joins the arguments with spaces and
        // adds a newline.
        writeFile(launchctl(), "#!/bin/sh\necho \"$@\" > '" + runs().toUtf8() + "'\nenv > '" + environment().toUtf8() + "'\n" + launchctlBody,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The table holds for the whole process; the destructor takes the entry back, also when a
        // test has set another path since.
        Platform::ProgramTable::setPath(Platform::ExternalProgram::launchctl, launchctl());
    }
    ~Installer()
    {
        Platform::ProgramTable::setPath(Platform::ExternalProgram::launchctl, std::nullopt);
        // These two files lie outside the temporary folder and would stay behind. The bundle
        // member is still alive here, as manager() needs it.
        QFile::remove(manager().launchAgentPath());
        QFile::remove(Platform::ActivationFile::pathFor(manager().serviceIdentifier));
    }

    QString launchctl() const { return folder.filePath(QStringLiteral("launchctl")); }
    QString runs() const { return folder.filePath(QStringLiteral("runs")); }
    QString environment() const { return folder.filePath(QStringLiteral("environment")); }
    LaunchAgentManager manager() const { return LaunchAgentManager::makeLaunchAgentManager(); }

    // The UUID keeps the agent apart from those of other tests. The t stands before it because a
    // part of a D-Bus name must not begin with a digit, and Id128 leaves out the dashes and
    // braces.
    const QString base = QStringLiteral("com.orvanta.navello.test.t") + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".ExtensionService");
    QTemporaryDir folder;
    TestSupport::TemporaryMainBundle bundle;
};

struct PropertyListCase
{
    const char *name;
    // Serves as the label, as the Mach service's name, as the second associated identifier and as
    // the file's name.
    QString serviceIdentifier;
    QString executablePath;
    QString bundleIdentifier;
    QByteArray expected;
};

using TestSupport::PrintTo;

class LaunchAgentPropertyList : public testing::TestWithParam<PropertyListCase>
{
};

TEST_P(LaunchAgentPropertyList, IsTheAgentsTextByteForByteAndReadsBackAsItsValues)
{
    const PropertyListCase &example = GetParam();
    const LaunchAgentManager manager(example.serviceIdentifier, example.executablePath, example.bundleIdentifier);
    EXPECT_EQ(manager.propertyList(), example.expected);
    EXPECT_EQ(manager.launchAgentPath(),
              QDir(Platform::homeDirectory()).filePath(QStringLiteral("Library/LaunchAgents/") + example.serviceIdentifier + QStringLiteral(".plist")));

    // An independent reader finds exactly the agent's keys with the values given.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("agent.plist"));
    writeFile(path, manager.propertyList());
    QProcess python;
    // The path goes in as an argument, not as part of the script's text, so it needs no quoting
    // for Python.
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"),
                                             QStringLiteral("import json, plistlib, sys; print(json.dumps(plistlib.load(open(sys.argv[1], 'rb'))))"), path});
    ASSERT_TRUE(python.waitForFinished());
    // If Python fails, its output is not JSON, the object is empty and the comparison below
    // reports it.
    const QJsonObject parsed = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    // Key order does not matter in this comparison, but the array's order does: bundle first, then
    // service.
    const QJsonObject expected{
        {QStringLiteral("Label"), example.serviceIdentifier},
        {QStringLiteral("Program"), example.executablePath},
        {QStringLiteral("MachServices"), QJsonObject{{example.serviceIdentifier, true}}},
        {QStringLiteral("AssociatedBundleIdentifiers"), QJsonArray{example.bundleIdentifier, example.serviceIdentifier}},
    };
    EXPECT_EQ(parsed, expected);
}

// Puts the three values in unchanged, so a caller passes them already escaped. The text ends at
// the closing tag without a newline.
QByteArray agentText(const QByteArray &label, const QByteArray &program, const QByteArray &bundle)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n"
           "<dict>\n"
           "    <key>Label</key>\n"
           "    <string>" + label + "</string>\n"
           "    <key>Program</key>\n"
           "    <string>" + program + "</string>\n"
           "    <key>MachServices</key>\n"
           "    <dict>\n"
           "        <key>" + label + "</key>\n"
           "        <true/>\n"
           "    </dict>\n"
           "    <key>AssociatedBundleIdentifiers</key>\n"
           "    <array>\n"
           "        <string>" + bundle + "</string>\n"
           "        <string>" + label + "</string>\n"
           "    </array>\n"
           "</dict>\n"
           "</plist>";
}

// The ampersand and angle brackets of the second path have to come out as XML entities, while the
// Ü of the third stays as its UTF-8 bytes instead of a character reference.
INSTANTIATE_TEST_SUITE_P(
    Cases, LaunchAgentPropertyList,
    testing::Values(PropertyListCase{"Plain", QStringLiteral("com.example.CommunicationBridge"), QStringLiteral("/opt/A.app/Contents/Applications/CommunicationBridge"),
                                     QStringLiteral("com.example"),
                                     agentText("com.example.CommunicationBridge", "/opt/A.app/Contents/Applications/CommunicationBridge", "com.example")},
                    PropertyListCase{"MarkupInThePath", QStringLiteral("com.example.CommunicationBridge"), QStringLiteral("/opt/R&D <new>/Bridge"),
                                     QStringLiteral("com.example"),
                                     agentText("com.example.CommunicationBridge", "/opt/R&amp;D &lt;new&gt;/Bridge", "com.example")},
                    PropertyListCase{"UnicodeInThePath", QStringLiteral("com.example.CommunicationBridge"), QStringLiteral("/opt/Über Tools/Bridge"),
                                     QStringLiteral("com.example"),
                                     agentText("com.example.CommunicationBridge", "/opt/Über Tools/Bridge", "com.example")}),
    TestSupport::RowName());

class ExistingPropertyList : public testing::TestWithParam<QByteArray>
{
};

// None of the contents names a program, so there is nothing that differs from this bundle's; even
// an empty file counts as an installed agent.
TEST_P(ExistingPropertyList, IsLeftAloneAndNothingIsLoaded)
{
    Installer installer;
    const QString path = installer.manager().launchAgentPath();
    QDir().mkpath(QFileInfo(path).path());
    writeFile(path, GetParam());

    await(LaunchAgentManager::setupLaunchAgentIfMissing());
    EXPECT_EQ(readAll(path), GetParam());
    EXPECT_FALSE(QFile::exists(installer.runs()));
}

INSTANTIATE_TEST_SUITE_P(AnyContent, ExistingPropertyList, testing::Values(QByteArray(), QByteArray("not a property list"), QByteArray("<plist/>")));

struct ExistingAgentCase
{
    const char *name;
    // Empty for the bundle's own program.
    QString propertyListProgram;
    // Nothing when there is no activation file; empty for the bundle's own program.
    std::optional<QString> activationProgram;
    bool installedAnew;
};

class ExistingAgent : public testing::TestWithParam<ExistingAgentCase>
{
};

// An agent that names another program, in its property list or in the activation file our
// launchctl made of it, is one a copy of the product elsewhere left (or this copy before a move):
// it is written anew and loaded. One that names this bundle stays as it is.
TEST_P(ExistingAgent, IsInstalledAnewOnlyWhenItNamesAnotherProgram)
{
    Installer installer;
    const LaunchAgentManager manager = installer.manager();
    // The bundle's own path is not known before run time, so the table marks it with an empty
    // string.
    const auto program = [&](const QString &given) { return given.isEmpty() ? manager.executablePath : given; };
    QDir().mkpath(QFileInfo(manager.launchAgentPath()).path());
    // Same service and bundle identifiers as the real agent, so the text can differ in the program
    // alone.
    writeFile(manager.launchAgentPath(),
              LaunchAgentManager(manager.serviceIdentifier, program(GetParam().propertyListProgram), manager.bundleIdentifier).propertyList());
    if (GetParam().activationProgram) {
        const QString activation = Platform::ActivationFile::pathFor(manager.serviceIdentifier);
        QDir().mkpath(QFileInfo(activation).path());
        writeFile(activation, Platform::ActivationFile(manager.serviceIdentifier, program(*GetParam().activationProgram)).content());
    }

    await(LaunchAgentManager::setupLaunchAgentIfMissing());
    EXPECT_EQ(readAll(manager.launchAgentPath()), manager.propertyList());
    EXPECT_EQ(readAll(installer.runs()), GetParam().installedAnew ? "load " + manager.launchAgentPath().toUtf8() + "\n" : QByteArray());
}

// In the last case the property list is right, but the activation file names /opt/Old.app, so a
// load is expected; with no activation file, as in the first case, the property list decides
// alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExistingAgent,
    testing::Values(ExistingAgentCase{"PropertyListOfThisBundle", QString(), std::nullopt, false},
                    ExistingAgentCase{"BothOfThisBundle", QString(), QString(), false},
                    ExistingAgentCase{"PropertyListOfAnotherPlace", QStringLiteral("/opt/Old.app/Contents/Applications/CommunicationBridge"), std::nullopt, true},
                    ExistingAgentCase{"ActivationFileOfAnotherPlace", QString(), QStringLiteral("/opt/Old.app/Contents/Applications/CommunicationBridge"), true}),
    TestSupport::RowName());

struct LinkCase
{
    const char *name;
    bool atActivationFile;
    // Empty when the link leads nowhere.
    QByteArray linkedFile;
};

class LinkAtAnAgentFile : public testing::TestWithParam<LinkCase>
{
};

// A link where the installer or our launchctl writes is replaced by the file; what it led to (a
// file of the user's, or nothing) stays as it was.
TEST_P(LinkAtAnAgentFile, IsReplacedAndWhatItLedToStaysAsItWas)
{
    Installer installer;
    // Replaces the Installer's recording script, which would write no activation file; the
    // destructor resets this entry too.
    Platform::ProgramTable::setPath(Platform::ExternalProgram::launchctl, QStringLiteral(LAUNCHCTL_STAND_IN_PATH));
    const LaunchAgentManager manager = installer.manager();
    const QString path = GetParam().atActivationFile ? Platform::ActivationFile::pathFor(manager.serviceIdentifier) : manager.launchAgentPath();
    const QByteArray expected = GetParam().atActivationFile ? Platform::ActivationFile(manager.serviceIdentifier, manager.executablePath).content()
                                                            : manager.propertyList();
    const QString linked = installer.folder.filePath(QStringLiteral("the user's file"));
    // With no content the target is not created, which leaves a link to nothing.
    if (!GetParam().linkedFile.isEmpty())
        writeFile(linked, GetParam().linkedFile);
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_TRUE(QFile::link(linked, path));

    await(LaunchAgentManager::setupLaunchAgentIfMissing());
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(readAll(path), expected);
    // For a link to nothing, writing through it would have created the target; it must still be
    // missing, and readAll then gives the empty content the case holds.
    EXPECT_EQ(QFile::exists(linked), !GetParam().linkedFile.isEmpty());
    EXPECT_EQ(readAll(linked), GetParam().linkedFile);
}

// Read through the link, the first property list names /opt/Other, so it is not taken for this
// bundle's agent. In the activation cases there is no property list yet, so the setup installs and
// launchctl writes at the link's place.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinkAtAnAgentFile,
    testing::Values(LinkCase{"PropertyListToAnotherAgent", false,
                             LaunchAgentManager(QStringLiteral("com.example.Other"), QStringLiteral("/opt/Other"), QStringLiteral("com.example")).propertyList()},
                    LinkCase{"PropertyListToNothing", false, QByteArray()},
                    LinkCase{"ActivationFileToAFile", true, "the user's own words\n"},
                    LinkCase{"ActivationFileToNothing", true, QByteArray()}),
    TestSupport::RowName());

TEST(LaunchAgentManager, InstallsLoadsRecordsTheBuildAndRemovesTheOlderNaming)
{
    Installer installer;
    const LaunchAgentManager manager = installer.manager();
    // The same path with ExtensionService turned into XPCService, which the setup has to delete
    // along the way.
    const QString obsolete = QString(manager.launchAgentPath()).replace(QStringLiteral("ExtensionService"), QStringLiteral("XPCService"));
    QDir().mkpath(QFileInfo(obsolete).path());
    writeFile(obsolete, "old");

    await(LaunchAgentManager::setupLaunchAgentIfMissing());
    EXPECT_EQ(readAll(manager.launchAgentPath()), manager.propertyList());
    EXPECT_EQ(readAll(installer.runs()), "load " + manager.launchAgentPath().toUtf8() + "\n");
    EXPECT_FALSE(QFile::exists(obsolete));
    EXPECT_EQ(UserDefaults::standard()->valueForKey(QStringLiteral("LastLaunchAgentVersion")), QVariant(QStringLiteral("42")));
}

struct FailedLoadCase
{
    const char *name;
    QByteArray launchctlBody;
    QString expectedText;
};

class FailedLoad : public testing::TestWithParam<FailedLoadCase>
{
};

// The error's text is what launchctl wrote on its standard output, never its standard error; the
// child sees PATH and the variables that locate the user's session, nothing else of ours; the
// written property list goes again, so the next start tries anew.
TEST_P(FailedLoad, ThrowsTheStandardOutputAndRemovesThePropertyList)
{
    // Set in this process as a probe: if the environment were passed on whole, the name would turn
    // up in the list below.
    qputenv("NAVELLO_NOT_FOR_CHILDREN", "secret");
    Installer installer(GetParam().launchctlBody);
    try {
        await(LaunchAgentManager::setupLaunchAgentIfMissing());
        ADD_FAILURE() << "the load did not fail";
    } catch (const LaunchAgentManager::E &error) {
        EXPECT_EQ(error.errorDescription(), GetParam().expectedText);
        EXPECT_EQ(QString::fromUtf8(error.what()), GetParam().expectedText);
    }
    qunsetenv("NAVELLO_NOT_FOR_CHILDREN");
    EXPECT_FALSE(QFile::exists(installer.manager().launchAgentPath()));
    // The build is recorded after a successful load, so a failed one leaves no version.
    EXPECT_FALSE(UserDefaults::standard()->valueForKey(QStringLiteral("LastLaunchAgentVersion")));

    QStringList names;
    for (const QByteArray &line : readAll(installer.environment()).split('\n')) {
        if (!line.isEmpty())
            names.append(QString::fromUtf8(line.left(line.indexOf('='))));
    }
    names.removeAll(QStringLiteral("PWD")); // the shell's own
    names.removeAll(QStringLiteral("SHLVL"));
    names.removeAll(QStringLiteral("_"));
    names.sort();
    // HOME and XDG_DATA_HOME are expected in each run, the two session variables below when this
    // process has them set. Both lists are sorted, since env prints in no fixed order.
    QStringList expected{QStringLiteral("PATH"), QStringLiteral("HOME"), QStringLiteral("XDG_DATA_HOME")};
    for (const char *session : {"XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS"}) {
        if (qEnvironmentVariableIsSet(session))
            expected.append(QString::fromLatin1(session));
    }
    expected.sort();
    EXPECT_EQ(names, expected);
    // A fixed search path, not the one of this process; the newline in the search makes sure
    // nothing follows it.
    EXPECT_TRUE(readAll(installer.environment()).contains("PATH=/usr/bin\n"));
}

// In the first case x goes to standard output and y to standard error, so the text is x with its
// newline. The bytes 0377 and 0376 cannot occur in UTF-8, so the third falls back to the same text
// as no output. In the last the shell kills itself after printing z, which counts as a failure
// with z as its text.
INSTANTIATE_TEST_SUITE_P(Cases, FailedLoad,
                         testing::Values(FailedLoadCase{"OutputAndStatusOne", "printf 'x\\n'; printf y >&2; exit 1\n", QStringLiteral("x\n")},
                                         FailedLoadCase{"NoOutput", "printf y >&2; exit 3\n", QStringLiteral("Unknown error.")},
                                         FailedLoadCase{"OutputNotUtf8", "printf '\\377\\376'; exit 1\n", QStringLiteral("Unknown error.")},
                                         FailedLoadCase{"KilledBySignal", "printf 'z'; kill -9 $$\n", QStringLiteral("z")}),
                         TestSupport::RowName());

// The text of a file error is what the window shows: in the window's language, naming the place.
QString fileErrorOfSetup()
{
    // FileError stands for a folder that cannot be made or a program that cannot be started; E is
    // for a launchctl that ran and failed, and passes through here. Without an error the test is
    // marked failed and the caller gets an empty text.
    try {
        await(LaunchAgentManager::setupLaunchAgentIfMissing());
    } catch (const LaunchAgentManager::FileError &error) {
        return QString::fromUtf8(error.what());
    }
    ADD_FAILURE() << "no file error";
    return {};
}

TEST(LaunchAgentManager, AMissingLibraryFolderThrowsAndLoadsNothing)
{
    // A home of its own: the tests running beside this one keep their logs and agents in theirs.
    QTemporaryDir home;
    // The Installer comes after this and so is destroyed first: its destructor still cleans up in
    // the temporary home.
    TestSupport::ScopedEnvironment homeVariable{{"HOME", QFile::encodeName(home.path())}};
    // Without Library the setup must not create the missing parent itself; it fails at
    // LaunchAgents below it.
    Installer installer("exit 0\n", false);
    EXPECT_EQ(fileErrorOfSetup(),
              QStringLiteral("无法创建文件夹「%1」").arg(QDir(Platform::homeDirectory()).filePath(QStringLiteral("Library/LaunchAgents"))));
    EXPECT_FALSE(QFile::exists(installer.runs()));
    EXPECT_FALSE(QFile::exists(installer.manager().launchAgentPath()));
}

TEST(LaunchAgentManager, AMissingLaunchctlThrowsItsLaunchError)
{
    Installer installer;
    // An empty path, unlike the std::nullopt in the destructor, leaves no program to start. It is
    // set after the Installer, whose constructor enters its own script.
    Platform::ProgramTable::setPath(Platform::ExternalProgram::launchctl, QString());
    const QString text = fileErrorOfSetup();
    EXPECT_TRUE(text.startsWith(QStringLiteral("无法运行launchctl："))) << text.toStdString();
    EXPECT_FALSE(QFile::exists(installer.manager().launchAgentPath()));
}

TEST(LaunchAgentManager, RemovingUnloadsAndDeletes)
{
    Installer installer;
    await(LaunchAgentManager::setupLaunchAgentIfMissing());
    await(installer.manager().removeLaunchAgent());
    // The record of the setup's load has been overwritten by this second run.
    EXPECT_EQ(readAll(installer.runs()), "unload " + installer.manager().launchAgentPath().toUtf8() + "\n");
    EXPECT_FALSE(QFile::exists(installer.manager().launchAgentPath()));
}

// Our launchctl: the agent becomes an activation file whose Exec line carries the program as one
// word, and unloading takes it away.
// A launch agent of a label of its own, its property list written, and where our launchctl puts
// its activation file.
struct LaunchAgentFiles
{
    // The members below are set before this body runs and rely on their order: plist needs folder,
    // and activation needs label.
    explicit LaunchAgentFiles(const QString &program)
    {
        writeFile(plist, LaunchAgentManager(label, program, QStringLiteral("com.orvanta.navello")).propertyList());
    }

    QTemporaryDir folder;
    const QString label = QStringLiteral("com.orvanta.navello.test.t") + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".CommunicationBridge");
    const QString plist = folder.filePath(QStringLiteral("agent.plist"));
    // Lies where session buses look for activation files, not in the temporary folder, so unload
    // is what removes it.
    const QString activation = QDir(Platform::dataHome()).filePath(QStringLiteral("dbus-1/services/") + label + QStringLiteral(".service"));
};

TEST(LaunchctlStandIn, LoadWritesTheActivationFileAndUnloadRemovesIt)
{
    const LaunchAgentFiles agent(QStringLiteral("/opt/My Tools/it's here/CommunicationBridge"));

    const auto run = [&](const QString &subcommand) {
        QProcess launchctl;
        launchctl.start(QStringLiteral(LAUNCHCTL_STAND_IN_PATH), {subcommand, agent.plist});
        EXPECT_TRUE(launchctl.waitForFinished());
        EXPECT_EQ(launchctl.exitCode(), 0) << launchctl.readAllStandardOutput().toStdString();
    };
    run(QStringLiteral("load"));
    // Inside single quotes an apostrophe cannot be escaped, so the quote is closed after "it", the
    // apostrophe is put in double quotes, and a new single quote opens before "s here". Read
    // together, the pieces are one word.
    EXPECT_EQ(readAll(agent.activation), "[D-BUS Service]\nName=" + agent.label.toUtf8() + "\nExec='/opt/My Tools/it'\"'\"'s here/CommunicationBridge'\n");
    run(QStringLiteral("unload"));
    EXPECT_FALSE(QFile::exists(agent.activation));
}

// Once the desktop session has ended there is no bus left to tell; removing the file is the whole
// of an unload then, and a success.
TEST(LaunchctlStandIn, UnloadWithoutABusRemovesTheFileAndSucceeds)
{
    const LaunchAgentFiles agent(QStringLiteral("/bin/true"));
    QDir().mkpath(QFileInfo(agent.activation).path());
    writeFile(agent.activation, "[D-BUS Service]\n");

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A socket path in the temporary folder where nothing listens, so connecting fails. The rest
    // of the environment is kept, so the child finds the same data home as this test.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + agent.folder.filePath(QStringLiteral("no-bus")));
    QProcess launchctl;
    launchctl.setProcessEnvironment(environment);
    launchctl.start(QStringLiteral(LAUNCHCTL_STAND_IN_PATH), {QStringLiteral("unload"), agent.plist});
    ASSERT_TRUE(launchctl.waitForFinished());
    EXPECT_EQ(launchctl.exitCode(), 0) << launchctl.readAllStandardOutput().toStdString();
    EXPECT_FALSE(QFile::exists(agent.activation));
}

TEST(LaunchctlStandIn, RefusesWithAMessageOnStandardOutput)
{
    QTemporaryDir folder;
    const QString plist = folder.filePath(QStringLiteral("agent.plist"));
    // The label has spaces, which a D-Bus name cannot hold.
    writeFile(plist, LaunchAgentManager(QStringLiteral("no bus name"), QStringLiteral("/bin/true"), QStringLiteral("b")).propertyList());
    // In turn: a label that is no bus name, a property list that does not exist, a subcommand it
    // does not accept, and no arguments.
    for (const QStringList &arguments : {QStringList{QStringLiteral("load"), plist}, QStringList{QStringLiteral("load"), folder.filePath(QStringLiteral("missing"))},
                                         QStringList{QStringLiteral("start"), plist}, QStringList{}}) {
        QProcess launchctl;
        launchctl.start(QStringLiteral(LAUNCHCTL_STAND_IN_PATH), arguments);
        EXPECT_TRUE(launchctl.waitForFinished());
        EXPECT_EQ(launchctl.exitCode(), 1);
        // The message belongs on standard output because LaunchAgentManager takes its error text
        // from there.
        EXPECT_FALSE(launchctl.readAllStandardOutput().trimmed().isEmpty());
    }
    // The refused load must not have left an activation file under the bad label; a missing folder
    // lists as empty.
    EXPECT_TRUE(QDir(QDir(Platform::dataHome()).filePath(QStringLiteral("dbus-1/services"))).entryList(QDir::Files).filter(QStringLiteral("no bus")).isEmpty());
}

} // namespace
