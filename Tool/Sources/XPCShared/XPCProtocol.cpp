/*
 * Turns an introspection document into a table of methods and writes that table back as an
 * interface fragment. The two built-in protocols are loaded from embedded resources on first use
 * and shared from then on. Callers look a method up by name and compare its input signature with
 * that of a call.
 */
#include "XPCProtocol.h"

#include <QFile>
#include <QXmlStreamReader>

#include <stdexcept>

namespace {

XPCProtocol load(const QString &resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        throw std::invalid_argument("the protocol file " + resource.toStdString() + " is missing");
    return XPCProtocol::parse(file.readAll());
}

} // namespace

QString XPCProtocol::Method::inputSignature() const
{
    // Joins the types of the input arguments in order: inputs s and x with an output b give "sx".
    // No inputs give an empty text, which is also the signature of a call without arguments.
    QString text;
    for (const Argument &argument : arguments) {
        if (!argument.isOutput)
            text += argument.type;
    }
    return text;
}

const XPCProtocol &XPCProtocol::communicationBridge()
{
    // Parsed once; later calls return the same object, so references and method pointers taken
    // from it stay valid. If loading throws, nothing is stored and the next call tries again.
    static const XPCProtocol protocol = load(QStringLiteral(":/XPCShared/CommunicationBridgeXPCServiceProtocol.xml"));
    return protocol;
}

const XPCProtocol &XPCProtocol::extensionService()
{
    static const XPCProtocol protocol = load(QStringLiteral(":/XPCShared/XPCServiceProtocol.xml"));
    return protocol;
}

XPCProtocol XPCProtocol::parse(const QByteArray &document)
{
    XPCProtocol protocol;
    QXmlStreamReader reader(document);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto attributes = reader.attributes();
        // The first node with a name gives the object path; nodes nested in it do not replace it.
        if (reader.name() == QLatin1String("node") && protocol.objectPath_.isEmpty())
            protocol.objectPath_ = attributes.value(QLatin1String("name")).toString();
        else if (reader.name() == QLatin1String("interface"))
            protocol.interfaceName_ = attributes.value(QLatin1String("name")).toString();
        else if (reader.name() == QLatin1String("method"))
            protocol.methods_.append(Method{attributes.value(QLatin1String("name")).toString(), {}});
        else if (reader.name() == QLatin1String("arg") && !protocol.methods_.isEmpty())
            protocol.methods_.last().arguments.append(Argument{attributes.value(QLatin1String("name")).toString(),
                                                               attributes.value(QLatin1String("type")).toString(),
                                                               attributes.value(QLatin1String("direction")) == QLatin1String("out")});
    }
    // A syntax error also ends the loop above, so it can be told from a normal end only here.
    if (reader.hasError() || protocol.interfaceName_.isEmpty())
        throw std::invalid_argument("not an introspection document with an interface: " + reader.errorString().toStdString());
    return protocol;
}

const XPCProtocol::Method *XPCProtocol::method(const QString &name) const
{
    // The pointer leads into this protocol's own list and must not outlive it.
    for (const Method &method : methods_) {
        if (method.name == name)
            return &method;
    }
    return nullptr;
}

QString XPCProtocol::interfaceXml() const
{
    QString xml = QStringLiteral("  <interface name=\"%1\">\n").arg(interfaceName_);
    for (const Method &method : methods_) {
        xml += QStringLiteral("    <method name=\"%1\">\n").arg(method.name);
        for (const Argument &argument : method.arguments)
            xml += QStringLiteral("      <arg name=\"%1\" type=\"%2\" direction=\"%3\"/>\n")
                       .arg(argument.name, argument.type, argument.isOutput ? QStringLiteral("out") : QStringLiteral("in"));
        xml += QStringLiteral("    </method>\n");
    }
    return xml + QStringLiteral("  </interface>\n");
}
