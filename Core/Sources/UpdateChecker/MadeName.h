#pragma once

#include <QFileInfoList>
#include <QString>

// The form of a name the updater gives what it makes: a fixed prefix and a random id of a fixed
// length, of ASCII letters and digits. Its clean-ups take for their own only folders of this
// form: any other name, and a file or a link of this one, may be the user's.
class MadeName
{
public:
    MadeName(QString prefix, qsizetype idLength);

    // A new name of this form.
    QString unique() const;
    // The template from which QTemporaryDir makes a name of this form.
    QString temporaryTemplate() const;

    bool matches(QStringView name) const;
    // The folders of this form in the folder; links to folders are left out.
    QFileInfoList foldersIn(const QString &folder) const;

private:
    QString prefix_;
    qsizetype idLength_;
};
