#include "ActivationFile.h"

#include "UserDirectories.h"

#include <QDir>

#include <algorithm>
#include <stdexcept>

namespace Platform {

ActivationFile::ActivationFile(QString label, QString program) : label_(std::move(label)), program_(std::move(program))
{
    if (!isBusName(label_))
        throw std::invalid_argument("The label is no bus name: " + label_.toStdString());
    const bool hasControlCharacter = std::any_of(program_.begin(), program_.end(), [](QChar character) { return character.category() == QChar::Other_Control; });
    if (!QDir::isAbsolutePath(program_) || hasControlCharacter)
        throw std::invalid_argument("The program is no absolute path a service file can carry.");
}

QString ActivationFile::pathFor(const QString &label)
{
    return QDir(dataHome()).filePath(QStringLiteral("dbus-1/services/") + label + QStringLiteral(".service"));
}

bool ActivationFile::isBusName(const QString &name)
{
    if (name.isEmpty() || name.size() > 255)
        return false;
    const QStringList elements = name.split(QLatin1Char('.'));
    if (elements.size() < 2)
        return false;
    return std::all_of(elements.begin(), elements.end(), [](const QString &element) {
        return !element.isEmpty() && !element.front().isDigit() && std::all_of(element.begin(), element.end(), [](QChar character) {
            return (character.unicode() < 128 && character.isLetterOrNumber()) || character == QLatin1Char('_') || character == QLatin1Char('-');
        });
    });
}

// The bus reads an Exec value in two steps: the service file's reader first takes backslash
// escapes (and drops the whole file at one it does not know, such as \'), then the value is split
// into words as a shell would, without expanding anything. So the program goes in single quotes,
// inside which the splitter keeps every character, a quote in it closes them, is given in double
// quotes and opens them again, and every backslash is doubled for the reader.
QString ActivationFile::quotedForExec(const QString &program)
{
    QString word = QLatin1Char('\'') + QString(program).replace(QLatin1String("'"), QLatin1String(R"('"'"')")) + QLatin1Char('\'');
    return word.replace(QLatin1String("\\"), QLatin1String(R"(\\)"));
}

QByteArray ActivationFile::content() const
{
    return QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2\n").arg(label_, quotedForExec(program_)).toUtf8();
}

} // namespace Platform
