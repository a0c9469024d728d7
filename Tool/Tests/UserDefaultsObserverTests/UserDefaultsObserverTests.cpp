/*
 * Checks that an observer runs its action when one of the named keys or properties of an object
 * changes. Most tests write to a preferences suite, the last ones to a plain QObject with a
 * notifying property. The action runs within the write itself, so counts are compared right after
 * it without an event loop. The observer does not keep the object alive, and either of the two may
 * be destroyed first.
 */
#include <UserDefaultsObserver/UserDefaultsObserver.h>

#include <Preferences/UserDefaults.h>

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

// A suite in a settings folder of the test's own.
class ObservedSuite : public testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters: the environment variable must name the temporary folder before the
        // suite is created, or the suite could be opened in the user's real settings.
        ASSERT_TRUE(folder_.isValid());
        previous_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder_.path()));
        suite = UserDefaults::suiteNamed(QStringLiteral("com.example.observed"));
        ASSERT_TRUE(suite);
    }
    void TearDown() override
    {
        // The suite is released while the variable still names the temporary folder, and only then
        // is the old value put back.
        suite.reset();
        qputenv("XDG_CONFIG_HOME", previous_);
    }

    void write(const char *key, const QVariant &value) { suite->setValueForKey(value, QString::fromLatin1(key)); }

    std::shared_ptr<UserDefaults> suite;

private:
    QTemporaryDir folder_;
    QByteArray previous_;
};

// Any object with notifying properties can be observed by property name.
class Thermostat : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(int reading READ reading CONSTANT)

public:
    int target() const { return target_; }
    int reading() const { return 20; }
    // Emits on every call, even for an equal value, so one call stands for one notification.
    void setTarget(int target)
    {
        target_ = target;
        emit targetChanged();
    }

signals:
    void targetChanged();

private:
    int target_ = 0;
};

} // namespace

TEST_F(ObservedSuite, RunsOnceForEachChangeOfAnObservedKey)
{
    UserDefaultsObserver observer(suite.get(), {QStringLiteral("A"), QStringLiteral("B")}, nullptr);
    int runs = 0;
    observer.setOnChange([&] { ++runs; });
    write("A", 1);
    EXPECT_EQ(runs, 1);
    write("B", true);
    EXPECT_EQ(runs, 2);
    // C is not in the observed list, so the count stays at two.
    write("C", 1);
    EXPECT_EQ(runs, 2);
}

TEST_F(ObservedSuite, RunsNothingWithoutAnAction)
{
    UserDefaultsObserver observer(suite.get(), {QStringLiteral("A")}, nullptr);
    write("A", 1);
    int runs = 0;
    observer.setOnChange([&] { ++runs; });
    EXPECT_EQ(runs, 0) << "changes without an action are not queued";
    write("A", 2);
    EXPECT_EQ(runs, 1);
}

TEST_F(ObservedSuite, AnEmptyListObservesNothing)
{
    UserDefaultsObserver observer(suite.get(), {}, nullptr);
    int runs = 0;
    observer.setOnChange([&] { ++runs; });
    write("A", 1);
    EXPECT_EQ(runs, 0);
}

TEST_F(ObservedSuite, TheActionRunsOnTheChangingThread)
{
    UserDefaultsObserver observer(suite.get(), {QStringLiteral("A")}, nullptr);
    QThread *ranOn = nullptr;
    observer.setOnChange([&] { ranOn = QThread::currentThread(); });
    QThread *writer = nullptr;
    // The join makes it certain that the thread has finished writing both pointers before they are
    // compared.
    std::thread([&] {
        writer = QThread::currentThread();
        write("A", 1);
    }).join();
    EXPECT_NE(writer, nullptr);
    EXPECT_EQ(ranOn, writer);
}

TEST_F(ObservedSuite, AnObjectGoneFirstLeavesTheObserverIdle)
{
    auto observer = std::make_unique<UserDefaultsObserver>(suite.get(), QStringList{QStringLiteral("A")}, nullptr);
    observer->setOnChange([] { FAIL() << "the suite is gone"; });
    // Drops the suite while the observer still exists; object() then gives null instead of a
    // dangling pointer.
    suite.reset();
    EXPECT_EQ(observer->object(), nullptr);
    observer.reset();  // unregisters nothing, and does not crash
}

TEST(UserDefaultsObserver, ObservesPropertiesOfAnyObject)
{
    Thermostat thermostat;
    // "reading" is constant and has no notify signal. Naming it must not keep "target" from being
    // observed.
    UserDefaultsObserver observer(&thermostat, {QStringLiteral("target"), QStringLiteral("reading")}, nullptr);
    int runs = 0;
    observer.setOnChange([&] { ++runs; });
    thermostat.setTarget(21);
    EXPECT_EQ(runs, 1);
}

TEST(UserDefaultsObserver, StopsObservingWhenDestroyed)
{
    Thermostat thermostat;
    int runs = 0;
    {
        UserDefaultsObserver observer(&thermostat, {QStringLiteral("target")}, nullptr);
        observer.setOnChange([&] { ++runs; });
    }
    thermostat.setTarget(21);
    EXPECT_EQ(runs, 0);
}

#include "UserDefaultsObserverTests.moc"
