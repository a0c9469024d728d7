/*
 * Makes and recognises names built from a prefix and an id of set length, so that folders made by
 * one run can be found by a later one.
 */
#include "MadeName.h"

#include <QDirIterator>
#include <QUuid>

#include <algorithm>

MadeName::MadeName(QString prefix, qsizetype idLength) : prefix_(std::move(prefix)), idLength_(idLength) {}

QString MadeName::unique() const
{
    // Id128 gives 32 hex digits without braces or dashes; an idLength_ above 32 would make a name
    // that matches() rejects.
    return prefix_ + QUuid::createUuid().toString(QUuid::Id128).left(idLength_);
}

QString MadeName::temporaryTemplate() const
{
    return prefix_ + QString(idLength_, u'X');
}

bool MadeName::matches(QStringView name) const
{
    if (name.size() != prefix_.size() + idLength_ || !name.startsWith(prefix_))
        return false;
    const QStringView id = name.sliced(prefix_.size());
    // The bound of 128 is needed because isLetterOrNumber() accepts letters of other scripts too.
    return std::all_of(id.begin(), id.end(), [](QChar character) { return character.unicode() < 128 && character.isLetterOrNumber(); });
}

QFileInfoList MadeName::foldersIn(const QString &folder) const
{
    QFileInfoList found;
    QDirIterator entries(folder, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        QFileInfo entry = entries.nextFileInfo();
        if (matches(entry.fileName()))
            found.append(std::move(entry));
    }
    return found;
}
