/*
 * Builds the text and path of a D-Bus service file that lets the session bus start a program by
 * name. The constructor rejects a label or program that could not stand in such a file, so
 * content() formats its fields without checking again.
 */
#include "ActivationFile.h"

#include <Platform/UserDirectories.h>

#include <QDir>

#include <algorithm>
#include <stdexcept>

ActivationFile::ActivationFile(QString label, QString program) : label_(std::move(label)), program_(std::move(program))
{
    if (!isBusName(label_))
        throw std::invalid_argument("The label is no bus name: " + label_.toStdString());
    // A newline in the path would end the Exec line and let the rest be read as further keys.
    const bool hasControlCharacter = std::any_of(program_.begin(), program_.end(), [](QChar character) { return character.category() == QChar::Other_Control; });
    if (!QDir::isAbsolutePath(program_) || hasControlCharacter)
        throw std::invalid_argument("The program is no absolute path a service file can carry.");
}

QString ActivationFile::pathFor(const QString &label)
{
    // The label enters the path unchecked, so a caller needs isBusName first, which admits no
    // slash.
    return QDir(Platform::dataHome()).filePath(QStringLiteral("dbus-1/services/") + label + QStringLiteral(".service"));
}

bool ActivationFile::isBusName(const QString &name)
{
    if (name.isEmpty() || name.size() > 255)
        return false;
    const QStringList elements = name.split(QLatin1Char('.'));
    if (elements.size() < 2)
        return false;
    // "org.example.agent" passes; "org..agent" fails on its empty element and "org.3d" on the
    // leading digit.
    return std::all_of(elements.begin(), elements.end(), [](const QString &element) {
        return !element.isEmpty() && !element.front().isDigit() && std::all_of(element.begin(), element.end(), [](QChar character) {
            return (character.unicode() < 128 && character.isLetterOrNumber()) || character == QLatin1Char('_') || character == QLatin1Char('-');
        });
    });
}

QString ActivationFile::quotedForExec(const QString &program)
{
    // Inside single quotes only the quote itself needs care: it's becomes 'it'\''s'.
    return QLatin1Char('\'') + QString(program).replace(QLatin1String("'"), QLatin1String("'\\''")) + QLatin1Char('\'');
}

QByteArray ActivationFile::content() const
{
    // Both values are filled in by one arg call, so a "%1" within the program path stays as it is.
    return QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2\n").arg(label_, quotedForExec(program_)).toUtf8();
}
