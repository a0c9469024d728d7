#pragma once

#include <QHash>
#include <QString>

#include <nlohmann/json.hpp>

// The script in force: reread whenever its file changes, so a test can change the fake's answers
// while it runs. The n-th call of a method takes the n-th behaviour of its list (the last one
// stays in force); a method the script does not name gets the default answer.
class FakeScript
{
public:
    explicit FakeScript(QString path);

    // The behaviour of the next call of the method; an empty object for the default answer.
    nlohmann::json nextBehaviour(const QString &method);

private:
    void reloadIfChanged();

    QString path_;
    QString version_;
    nlohmann::json script_ = nlohmann::json::object();
    QHash<QString, size_t> calls_;
};
