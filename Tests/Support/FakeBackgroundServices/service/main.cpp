// The fake communication bridge or extension service of the tests (README.md): serves the
// checked-in protocol on the session bus and answers every call as its script says.

#include "FakeScript.h"

#include <XPCShared/XPCProtocolAdaptor.h>
#include <XPCShared/XPCReplyError.h>

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <unistd.h>

namespace {

nlohmann::json loggedValue(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::QByteArray:
        return value.toByteArray().toStdString();
    default:
        return value.toString().toStdString();
    }
}

void logCall(const QString &logPath, const QDBusMessage &call)
{
    if (logPath.isEmpty())
        return;
    nlohmann::json arguments = nlohmann::json::array();
    for (const QVariant &argument : call.arguments())
        arguments.push_back(loggedValue(argument));
    const nlohmann::json line{{"method", call.member().toStdString()}, {"arguments", arguments}, {"sender", call.service().toStdString()}};
    QFile log(logPath);
    if (log.open(QIODevice::WriteOnly | QIODevice::Append))
        log.write(QByteArray::fromStdString(line.dump() + "\n"));
}

// A reply value as the script gives it: a text where the protocol has bytes is sent as its UTF-8
// bytes; otherwise the JSON type decides, so a script can also send a value of the wrong type.
QVariant replyValue(const nlohmann::json &value, const QString &type)
{
    if (value.is_string())
        return type == QLatin1String("ay") ? QVariant(QByteArray::fromStdString(value.get<std::string>()))
                                           : QVariant(QString::fromStdString(value.get<std::string>()));
    if (value.is_boolean())
        return value.get<bool>();
    return QVariant::fromValue(value.get<qlonglong>());
}

QVariant defaultValue(const QString &type)
{
    if (type == QLatin1String("b"))
        return false;
    if (type == QLatin1String("x"))
        return QVariant::fromValue(qlonglong(0));
    if (type == QLatin1String("ay"))
        return QByteArray();
    return QString();
}

void answer(const XPCProtocol::Method &method, const QDBusMessage &call, const QDBusConnection &connection, const nlohmann::json &behaviour)
{
    if (behaviour.value("exit", false))
        ::_exit(0);
    if (behaviour.value("noAnswer", false))
        return;
    if (const auto error = behaviour.find("error"); error != behaviour.end()) {
        const XPCReplyError replied(QString::fromStdString(error->value("domain", std::string())), error->value("code", qint64(0)),
                                    QString::fromStdString(error->value("description", std::string())));
        connection.send(replied.replyTo(call));
        return;
    }
    QStringList types;
    for (const XPCProtocol::Argument &argument : method.arguments) {
        if (argument.isOutput)
            types.append(argument.type);
    }
    QVariantList values;
    if (const auto reply = behaviour.find("reply"); reply != behaviour.end()) {
        for (size_t index = 0; index < reply->size(); ++index)
            values.append(replyValue((*reply)[index], types.value(qsizetype(index))));
    } else {
        for (const QString &type : types)
            values.append(defaultValue(type));
    }
    connection.send(call.createReply(values));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const bool isBridge = arguments.value(1) == QLatin1String("--bridge");
    if (!isBridge && arguments.value(1) != QLatin1String("--extension-service")) {
        std::fprintf(stderr, "usage: FakeBackgroundService --bridge <bus name> | --extension-service\n");
        return 2;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "no session bus: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    const QString logPath = qEnvironmentVariable("FAKE_SERVICE_LOG");
    FakeScript script(qEnvironmentVariable("FAKE_SERVICE_SCRIPT"));
    XPCProtocolAdaptor adaptor(isBridge ? XPCProtocol::communicationBridge() : XPCProtocol::extensionService(),
                               [&](const XPCProtocol::Method &method, const QDBusMessage &call, const QDBusConnection &connection) {
                                   logCall(logPath, call);
                                   const nlohmann::json behaviour = script.nextBehaviour(method.name);
                                   const int delay = behaviour.value("delayMs", 0);
                                   if (delay <= 0)
                                       return answer(method, call, connection, behaviour);
                                   QTimer::singleShot(delay, [&method, call, connection, behaviour] { answer(method, call, connection, behaviour); });
                               });
    if (!adaptor.registerOn(bus))
        return 1;
    if (isBridge && bus.interface()->registerService(arguments.value(2)).value() != QDBusConnectionInterface::ServiceRegistered) {
        std::fprintf(stderr, "cannot own %s\n", qPrintable(arguments.value(2)));
        return 1;
    }
    // The test learns where the fake is from this line.
    std::printf("%s\n", qPrintable(bus.baseService()));
    std::fflush(stdout);
    return application.exec();
}
