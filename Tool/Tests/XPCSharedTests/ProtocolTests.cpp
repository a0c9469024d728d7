/*
 * Compares the D-Bus interface that a running fake service exposes with the protocol XML kept in
 * the source directory, and checks that a mismatched call never reaches the fake. For the
 * comparison, gdbus introspects the fake from a separate process, the wanted interface is cut out
 * of its output, and XPCProtocol parses both sides so that they can be matched method by method.
 * The refusal test builds its D-Bus message by hand.
 */
#include <Support/AwaitHelpers.h>
#include <Support/FakeBackgroundServices/FakeBackgroundService.h>
#include <Support/FakeBackgroundServices/TestBus.h>
#include <Support/NamedRow.h>

#include <XPCShared/XPCProtocol.h>

#include <QCoro/QCoroDBus>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

using TestSupport::FakeBackgroundService;

QByteArray checkedInFile(const QString &name)
{
    // The directory macro has to expand to a string literal, since it is joined to the slash at
    // compile time.
    QFile file(QStringLiteral(XPC_SHARED_SOURCE_DIR "/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

// What `gdbus introspect` says is served at the path, as an introspection document.
QByteArray introspected(const QString &destination, const QString &path)
{
    QProcess gdbus;
    gdbus.start(QStringLiteral("gdbus"), {QStringLiteral("introspect"), QStringLiteral("--session"), QStringLiteral("--dest"), destination,
                                          QStringLiteral("--object-path"), path, QStringLiteral("--xml")});
    // After start() the process is starting or running, so this state returns only once it has
    // ended or failed to start; the exit code and output are read after that.
    TestSupport::waitUntil([&] { return gdbus.state() == QProcess::NotRunning; });
    EXPECT_EQ(gdbus.exitCode(), 0) << gdbus.readAllStandardError().toStdString();
    return gdbus.readAllStandardOutput();
}

// The reply's argument types, in order.
QStringList replyTypes(const XPCProtocol::Method &method)
{
    QStringList types;
    for (const XPCProtocol::Argument &argument : method.arguments)
        if (argument.isOutput)
            types.append(argument.type);
    return types;
}

// One role of the fake with the XML file it must match. The fixed methodCount catches a method
// that vanished from both sides at once, which comparing the two with each other would miss.
struct ProtocolCase
{
    const char *name;
    FakeBackgroundService::Role role;
    QString file;
    int methodCount;
};

using TestSupport::PrintTo;

class ServedProtocol : public testing::TestWithParam<ProtocolCase>
{
};

TEST_P(ServedProtocol, IntrospectionListsTheCheckedInMethodsWithTheirSignatures)
{
    // Declared before the fake, so the identity is in place when the fake starts and is released
    // only after the fake is destroyed.
    TestSupport::ScopedProductIdentity identity;
    FakeBackgroundService fake(GetParam().role);
    ASSERT_TRUE(fake.start());
    const XPCProtocol checkedIn = XPCProtocol::parse(checkedInFile(GetParam().file));
    const QByteArray document = introspected(fake.uniqueName(), checkedIn.objectPath());
    // gdbus lists the standard interfaces first; ours is the one of the checked-in name.
    const qsizetype start = document.indexOf("<interface name=\"" + checkedIn.interfaceName().toUtf8() + "\"");
    ASSERT_GE(start, 0) << document.toStdString();
    // sizeof counts the literal's terminating NUL, so 1 is taken off to get the tag's 12
    // characters. With start 100 and the closing tag at 400, end is 412 and the slice is 312 bytes
    // long, closing tag included.
    const qsizetype end = document.indexOf("</interface>", start) + qsizetype(sizeof("</interface>") - 1);
    const XPCProtocol served = XPCProtocol::parse("<node>" + document.mid(start, end - start) + "</node>");

    ASSERT_EQ(served.methods().size(), GetParam().methodCount);
    ASSERT_EQ(served.methods().size(), checkedIn.methods().size());
    for (qsizetype index = 0; index < served.methods().size(); ++index) {
        const XPCProtocol::Method &method = checkedIn.methods().at(index);
        // The lookup goes by name, so the order in which methods are listed does not matter. The
        // assertion below must stay ahead of the dereferences.
        const XPCProtocol::Method *listed = served.method(method.name);
        ASSERT_TRUE(listed) << method.name.toStdString();
        EXPECT_EQ(listed->inputSignature(), method.inputSignature()) << method.name.toStdString();
        EXPECT_EQ(replyTypes(*listed), replyTypes(method)) << method.name.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ServedProtocol,
                         testing::Values(ProtocolCase{"ExtensionService", FakeBackgroundService::Role::extensionService,
                                                      QStringLiteral("XPCServiceProtocol.xml"), 25},
                                         ProtocolCase{"CommunicationBridge", FakeBackgroundService::Role::bridge,
                                                      QStringLiteral("CommunicationBridgeXPCServiceProtocol.xml"), 3}),
                         TestSupport::RowName());

TEST(ServedProtocol, ACallWhoseArgumentsDoNotMatchTheProtocolIsRefused)
{
    TestSupport::ScopedProductIdentity identity;
    FakeBackgroundService fake(FakeBackgroundService::Role::extensionService);
    ASSERT_TRUE(fake.start());
    const XPCProtocol &protocol = XPCProtocol::extensionService();
    QDBusMessage call = QDBusMessage::createMethodCall(fake.uniqueName(), protocol.objectPath(), protocol.interfaceName(),
                                                       QStringLiteral("getSuggestedCodeWithEditorContent"));
    call.setArguments({QStringLiteral("not bytes")});
    const QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(call);
    // The wrapper coroutine turns the pending call into a task that await accepts. Passed as a
    // parameter, the call is kept in the coroutine's own frame.
    const QDBusMessage reply = TestSupport::await([](QDBusPendingCall pending) -> QCoro::Task<QDBusMessage> { co_return co_await pending; }(pending));
    // A wrong signature is reported as if the method did not exist, and the empty call list shows
    // that the refusal came before the fake recorded anything.
    EXPECT_EQ(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"));
    EXPECT_TRUE(fake.receivedCalls().empty());
}

} // namespace
