// launchctl for Linux: "load <plist>" makes the launch agent's label a bus name that the session
// bus starts its program for (an activation file), "unload <plist>" takes that back; either way
// the bus is asked to reload its configuration (for an unload, when there is a bus). Failures end with status 1 and a message on
// standard output, which is where the installer reads it.

#include <Platform/ActivationFile.h>
#include <Platform/FileReplacement.h>
#include <Platform/PropertyList.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <stdexcept>

namespace {

class Failure : public std::runtime_error
{
public:
    explicit Failure(const QString &message) : std::runtime_error(message.toStdString()) {}
};

QVariantMap readAgent(const QString &plistPath)
{
    const std::optional<QVariant> list = Platform::PropertyList::readFile(plistPath);
    if (!list || list->typeId() != QMetaType::QVariantMap)
        throw Failure(QStringLiteral("%1 is no property list of a launch agent.").arg(plistPath));
    return list->toMap();
}

enum class WithoutABus { fails, isNothingToTell };

void reloadBus(WithoutABus withoutABus)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        if (withoutABus == WithoutABus::isNothingToTell)
            return;
        throw Failure(QStringLiteral("The session bus cannot be reached: %1").arg(bus.lastError().message()));
    }
    const QDBusMessage reply = bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                                      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReloadConfig")));
    if (reply.type() == QDBusMessage::ErrorMessage)
        throw Failure(QStringLiteral("The session bus did not reload its configuration: %1").arg(reply.errorMessage()));
}

void load(const QString &plistPath)
{
    const QVariantMap agent = readAgent(plistPath);
    const Platform::ActivationFile file(agent.value(QStringLiteral("Label")).toString(), agent.value(QStringLiteral("Program")).toString());
    const QString path = Platform::ActivationFile::pathFor(file.label());
    QDir().mkpath(QFileInfo(path).path());
    if (const std::optional<QString> problem = Platform::FileReplacement::write(path, file.content()))
        throw Failure(QStringLiteral("%1 could not be written: %2").arg(path, *problem));
    reloadBus(WithoutABus::fails);
}

void unload(const QString &plistPath)
{
    const QString label = readAgent(plistPath).value(QStringLiteral("Label")).toString();
    if (!Platform::ActivationFile::isBusName(label))
        throw Failure(QStringLiteral("The label of %1 is no bus name.").arg(plistPath));
    QFile file(Platform::ActivationFile::pathFor(label));
    if (file.exists() && !file.remove())
        throw Failure(QStringLiteral("%1 could not be removed: %2").arg(file.fileName(), file.errorString()));
    // A bus that is gone (the desktop session ended) has no activation file to forget.
    reloadBus(WithoutABus::isNothingToTell);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    try {
        if (arguments.size() != 3)
            throw Failure(QStringLiteral("usage: launchctl load|unload <plist>"));
        if (arguments[1] == QLatin1String("load"))
            load(arguments[2]);
        else if (arguments[1] == QLatin1String("unload"))
            unload(arguments[2]);
        else
            throw Failure(QStringLiteral("unknown subcommand: %1").arg(arguments[1]));
    } catch (const std::exception &error) {
        std::printf("%s\n", error.what());
        return 1;
    }
    return 0;
}
