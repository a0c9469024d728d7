#pragma once

#include <QList>
#include <QString>

// One of the two protocols of the background services, read from its checked-in introspection
// file: where it is served, its interface and its methods with their argument types.
class XPCProtocol
{
public:
    struct Argument
    {
        QString name;
        QString type;
        bool isOutput = false;
    };

    struct Method
    {
        QString name;
        QList<Argument> arguments;

        // The D-Bus signature of the call's arguments.
        QString inputSignature() const;
    };

    // CommunicationBridgeXPCServiceProtocol and XPCServiceProtocol.
    static const XPCProtocol &communicationBridge();
    static const XPCProtocol &extensionService();

    // Reads an introspection document with one interface; throws std::invalid_argument when it
    // has none or is not well formed.
    static XPCProtocol parse(const QByteArray &document);

    const QString &objectPath() const { return objectPath_; }
    const QString &interfaceName() const { return interfaceName_; }
    const QList<Method> &methods() const { return methods_; }
    // Nullptr when the interface has no method of that name.
    const Method *method(const QString &name) const;
    // The interface as an introspection fragment.
    QString interfaceXml() const;

private:
    QString objectPath_;
    QString interfaceName_;
    QList<Method> methods_;
};
