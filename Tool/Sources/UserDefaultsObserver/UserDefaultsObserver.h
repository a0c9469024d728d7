#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

// Runs one action whenever any of a list of key paths of an object changes. The object is a
// settings suite, whose key paths are setting keys (any object announcing its keys through a
// valueChanged(QString) signal), or any other object, whose key paths are properties with a
// notify signal. The action runs on the thread that made the change, at once. The observer does
// not keep the object alive and stops observing when it goes away.
class UserDefaultsObserver : public QObject
{
    Q_OBJECT

public:
    // The context is accepted for callers written against the platform's observing call and
    // otherwise unused: a Qt connection carries none.
    UserDefaultsObserver(QObject *object, QStringList keyPaths, void *context);
    ~UserDefaultsObserver() override;

    UserDefaultsObserver(const UserDefaultsObserver &) = delete;
    UserDefaultsObserver &operator=(const UserDefaultsObserver &) = delete;

    // Set it before changes are expected: no lock guards it.
    const std::function<void()> &onChange() const { return onChange_; }
    void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

    QObject *object() const { return object_; }
    QStringList keyPaths() const { return keyPaths_; }

private slots:
    void keyChanged(const QString &key);
    void propertyChanged();

private:
    void changed();

    std::function<void()> onChange_;
    QPointer<QObject> object_;
    const QStringList keyPaths_;
    QList<QMetaObject::Connection> registrations_;
};
