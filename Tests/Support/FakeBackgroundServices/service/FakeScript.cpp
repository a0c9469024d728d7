#include "FakeScript.h"

#include <QFile>

#include <sys/stat.h>

FakeScript::FakeScript(QString path) : path_(std::move(path))
{
}

void FakeScript::reloadIfChanged()
{
    // The test replaces the file by a rename, so a new script is a new inode.
    struct stat status = {};
    if (path_.isEmpty() || ::stat(QFile::encodeName(path_).constData(), &status) != 0)
        return;
    const QString version = QStringLiteral("%1:%2:%3:%4").arg(status.st_ino).arg(status.st_mtim.tv_sec).arg(status.st_mtim.tv_nsec).arg(status.st_size);
    if (version == version_)
        return;
    version_ = version;
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray text = file.readAll();
    script_ = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (!script_.is_object())
        script_ = nlohmann::json::object();
}

nlohmann::json FakeScript::nextBehaviour(const QString &method)
{
    reloadIfChanged();
    const size_t index = calls_[method]++;
    const auto methods = script_.find("methods");
    if (methods == script_.end() || !methods->is_object())
        return nlohmann::json::object();
    const auto behaviour = methods->find(method.toStdString());
    if (behaviour == methods->end())
        return nlohmann::json::object();
    if (!behaviour->is_array())
        return *behaviour;
    if (behaviour->empty())
        return nlohmann::json::object();
    return (*behaviour)[std::min(index, behaviour->size() - 1)];
}
