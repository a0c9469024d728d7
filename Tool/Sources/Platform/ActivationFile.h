#pragma once

#include <QByteArray>
#include <QString>

namespace Platform {

// The D-Bus activation file that our launchctl makes of a launch agent: the bus starts the
// program when its label, a well-known bus name, is first called.
class ActivationFile
{
public:
    // Throws std::invalid_argument when the label is no bus name or the program no absolute path
    // that a service file can carry.
    ActivationFile(QString label, QString program);

    // $XDG_DATA_HOME/dbus-1/services/<label>.service
    static QString pathFor(const QString &label);
    static bool isBusName(const QString &name);

    QByteArray content() const;
    const QString &label() const { return label_; }

private:
    // The program as the value of an Exec line that the bus splits into this one word.
    static QString quotedForExec(const QString &program);

    QString label_;
    QString program_;
};

} // namespace Platform
