#include "ActivationBus.h"
#include "ProductBundle.h"

#include <LaunchAgentManager/LaunchAgentManager.h>
#include <Platform/Bundle.h>
#include <Platform/PropertyList.h>
#include <Platform/UserDirectories.h>

#include <QDBusMessage>
#include <QDBusPendingCall>

#include <Support/NamedRow.h>

namespace {

using namespace TestSupport;

// The product's layout with only what registering the bridge and starting it needs, in a folder
// whose name the test chooses; it is the main bundle while it lives. The bridge that the bus
// starts from it is killed when it goes.
class BundleIn
{
public:
    explicit BundleIn(const QString &folderName) : path_(root_.filePath(folderName + QStringLiteral("/Product.app")))
    {
        const Platform::Bundle bundle(path_);
        QDir contents(bundle.contentsPath());
        contents.mkpath(QStringLiteral("MacOS"));
        contents.mkpath(QStringLiteral("Applications"));
        const QVariantMap info{{QStringLiteral("BUNDLE_IDENTIFIER_BASE"), base}, {QStringLiteral("CFBundleIdentifier"), base}};
        QFile file(bundle.infoPlistPath());
        if (!file.open(QIODevice::WriteOnly) || file.write(*Platform::PropertyList::toXml(info)) < 0)
            ADD_FAILURE() << "cannot write the Info.plist";
        file.close();
        placeProgram(QStringLiteral(COMMUNICATION_BRIDGE_PATH), contents.filePath(QStringLiteral("Applications/CommunicationBridge")));
        placeProgram(QStringLiteral(LAUNCHCTL_STAND_IN_PATH), contents.filePath(QStringLiteral("MacOS/launchctl")));
        Platform::Bundle::setMainBundlePath(path_);
        QDir().mkpath(QDir(Platform::homeDirectory()).filePath(QStringLiteral("Library")));
    }
    ~BundleIn()
    {
        Platform::Bundle::setMainBundlePath({});
        if (started_)
            ::kill(pid_t(started_), SIGKILL);
    }
    BundleIn(const BundleIn &) = delete;
    BundleIn &operator=(const BundleIn &) = delete;

    QString bridgeName() const { return base + QStringLiteral(".CommunicationBridge"); }
    QString bridgeProgram() const { return Platform::Bundle(path_).contentsPath() + QStringLiteral("/Applications/CommunicationBridge"); }

    // Asks the bus to start the bridge by its name and returns the program of the process that
    // then owns the name, or the bus's error.
    QString startBridge(const QDBusConnection &bus)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                           QStringLiteral("org.freedesktop.DBus"), QStringLiteral("StartServiceByName"));
        call << bridgeName() << uint(0);
        const QDBusPendingCall pending = bus.asyncCall(call, 40000);
        if (!waitUntil([&] { return pending.isFinished(); }, std::chrono::seconds(40)))
            return QStringLiteral("no answer");
        if (pending.isError())
            return pending.error().name() + QStringLiteral(": ") + pending.error().message();
        started_ = ownerProcess(bus, bridgeName());
        return QFileInfo(QStringLiteral("/proc/%1/exe").arg(started_)).symLinkTarget();
    }

    // Kills the bridge the bus started and waits until its name is free.
    bool stopBridge(const QDBusConnection &bus)
    {
        ::kill(pid_t(std::exchange(started_, 0)), SIGKILL);
        return waitUntil([&] { return ownerOf(bus, bridgeName()).isEmpty(); });
    }

    // Moves the whole bundle into another folder of the test's; it stays the main bundle.
    bool moveTo(const QString &folderName)
    {
        const QString target = root_.filePath(folderName + QStringLiteral("/Product.app"));
        if (!QDir().mkpath(QFileInfo(target).path()) || !QDir().rename(path_, target))
            return false;
        path_ = target;
        Platform::Bundle::setMainBundlePath(path_);
        return true;
    }

    const QString base = QStringLiteral("com.orvanta.navello.test.t") + QUuid::createUuid().toString(QUuid::Id128);

private:
    // Beside the build, so that the programs can be hard links.
    QTemporaryDir root_{QStringLiteral(TEST_SCRATCH_FOLDER "/activation-XXXXXX")};
    QString path_;
    qint64 started_ = 0;
};

struct FolderCase
{
    const char *name;
    QString folder;
};

// Shown by its name: a folder that ends in a backslash, printed as it is, joins the next line of the
// listing CTest reads the tests from, and CTest then never runs that next test.
using TestSupport::PrintTo;

class ActivationFromABundleIn : public testing::TestWithParam<FolderCase>
{
};

// Whatever the bundle's path holds, the activation file the installer leads to makes the bus start
// that bundle's bridge.
TEST_P(ActivationFromABundleIn, StartsItsBridge)
{
    BundleIn product(GetParam().folder);
    ActivationBus activationBus;
    await(LaunchAgentManager::setupLaunchAgentIfMissing());
    EXPECT_EQ(product.startBridge(activationBus.connection()).toStdString(), product.bridgeProgram().toStdString());
}

INSTANTIATE_TEST_SUITE_P(Folders, ActivationFromABundleIn,
                         testing::Values(FolderCase{"Plain", QStringLiteral("Tools")},
                                         FolderCase{"Space", QStringLiteral("My Tools")},
                                         FolderCase{"SingleQuote", QStringLiteral("it's")},
                                         FolderCase{"DoubleQuote", QStringLiteral(R"(say "hi")")},
                                         FolderCase{"Backslash", QStringLiteral(R"(back\slash)")},
                                         FolderCase{"TrailingBackslash", QStringLiteral(R"(ends\)")},
                                         FolderCase{"BackslashBeforeQuote", QStringLiteral(R"(it\'s)")},
                                         FolderCase{"EscapeLookalikes", QStringLiteral(R"(\s\n\t\\)")},
                                         FolderCase{"QuoteEscapedForAShell", QStringLiteral(R"('\'')")},
                                         FolderCase{"Dollar", QStringLiteral("$HOME ${X}")},
                                         FolderCase{"Percent", QStringLiteral("100% %s %%")},
                                         FolderCase{"Hash", QStringLiteral("#1")},
                                         FolderCase{"Semicolon", QStringLiteral("a;b")},
                                         FolderCase{"ShellSigns", QStringLiteral("`x` ~ * ? [a] {b,c} & | < > ( ) ! =")},
                                         FolderCase{"NonAscii", QStringLiteral("Über Werkzeuge ✓ 工具")}),
                         TestSupport::RowName());

// After the product is moved, the agent of its old place is replaced at the next start, so the bus
// starts the bridge from where the product now is.
TEST(ActivationFromAMovedBundle, StartsTheBridgeAtItsNewPlace)
{
    BundleIn product(QStringLiteral("Before"));
    ActivationBus activationBus;
    await(LaunchAgentManager::setupLaunchAgentIfMissing());
    ASSERT_EQ(product.startBridge(activationBus.connection()).toStdString(), product.bridgeProgram().toStdString());
    ASSERT_TRUE(product.stopBridge(activationBus.connection()));

    ASSERT_TRUE(product.moveTo(QStringLiteral("After")));
    await(LaunchAgentManager::setupLaunchAgentIfMissing());
    EXPECT_EQ(product.startBridge(activationBus.connection()).toStdString(), product.bridgeProgram().toStdString());
}

} // namespace
