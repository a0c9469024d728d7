/*
 * These tests bind single settings through AppStorage and check both directions: a value set on
 * the binding must reach the shared suite, and a value set on the suite must reach the binding and
 * announce valueChanged. The same path is then followed from another thread and from a QML view,
 * where a property binding reads the storage object and a function writes to it. The bindings and
 * the direct checks meet in the suite that sharedUserDefaults() returns.
 */
#include "SettingsTestSupport.h"

#include <Preferences/AppStorage.h>
#include <Preferences/UserDefaultPreferenceKeys.h>

#include <Platform/PropertyList.h>
#include <Support/CapturingLogSink.h>

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QThread>

#include <memory>
#include <thread>

namespace {

using Keys = UserDefaultPreferenceKeys;
using AppStorageBinding = SettingsFolderTest;

} // namespace

TEST_F(AppStorageBinding, ShowsTheDefaultAndWritesThroughToTheSharedSuite)
{
    AppStorage toggle(&Keys::realtimeSuggestionToggle);
    EXPECT_EQ(toggle.key(), QStringLiteral("RealtimeSuggestionToggle"));
    EXPECT_EQ(toggle.value(), QVariant(true));
    QSignalSpy changed(&toggle, &AppStorage::valueChanged);
    toggle.setValue(false);
    EXPECT_EQ(changed.count(), 1) << "a write in this thread is announced before it returns";
    EXPECT_EQ(toggle.value(), QVariant(false));
    // Reading the file itself shows that the write is on disk once setValue has returned, and that
    // only the changed key is in it, with no defaults of other settings.
    const QVariantMap file = Platform::PropertyList::readFile(sharedUserDefaults()->filePath()).value_or(QVariant()).toMap();
    EXPECT_EQ(file, (QVariantMap{{"RealtimeSuggestionToggle", false}}));
}

TEST_F(AppStorageBinding, EnumerationsShowTheirRawValues)
{
    AppStorage scheme(&Keys::widgetColorScheme);
    EXPECT_EQ(scheme.value(), QVariant(qlonglong(2)));
    scheme.setValue(0);
    EXPECT_EQ(sharedUserDefaults()->value(&Keys::widgetColorScheme), WidgetColorScheme::system);

    AppStorage mode(&Keys::suggestionPresentationMode);
    EXPECT_EQ(mode.value(), QVariant(QStringLiteral("auto")));
    mode.setValue(QStringLiteral("line"));
    EXPECT_EQ(sharedUserDefaults()->valueForKey(QStringLiteral("SuggestionPresentationMode")), QVariant(QStringLiteral("line")));

    // A value that is not one of the setting's is dropped, with an error line.
    TestSupport::ScopedLogCapture log;
    mode.setValue(QStringLiteral("sideways"));
    // An integer is as unacceptable here as the unknown word above: 7 names no colour scheme, so
    // the earlier 0 stays.
    scheme.setValue(7);
    EXPECT_EQ(mode.value(), QVariant(QStringLiteral("line")));
    EXPECT_EQ(scheme.value(), QVariant(qlonglong(0)));
    EXPECT_EQ(log->messagesContaining(QStringLiteral("does not fit the setting")).size(), 2);
}

TEST_F(AppStorageBinding, AWriteOnAnotherThreadReachesTheBindingOnItsOwn)
{
    AppStorage name(&Keys::userName);
    QThread *heardOn = nullptr;
    QObject::connect(&name, &AppStorage::valueChanged, &name, [&] { heardOn = QThread::currentThread(); });
    QSignalSpy changed(&name, &AppStorage::valueChanged);
    std::thread([] { sharedUserDefaults()->set(QStringLiteral("alice"), &Keys::userName); }).join();
    // The join above runs no event loop, so the announcement must still be pending here; wait
    // succeeds only for a signal that arrives after it has begun.
    ASSERT_TRUE(changed.wait(1000));
    EXPECT_EQ(heardOn, QThread::currentThread());
    EXPECT_EQ(name.value(), QVariant(QStringLiteral("alice")));
}

TEST_F(AppStorageBinding, AViewBindsReadsAndWrites)
{
    // Declared before the engine and the view, because a context property is not owned by the
    // engine and must outlive what binds to it.
    AppStorage toggle(&Keys::acceptSuggestionWithTab);
    QQmlEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("storage"), &toggle);
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        QtObject {
            property bool shown: storage.value
            function turnOff() { storage.value = false }
        })",
                      QUrl());
    std::unique_ptr<QObject> view(component.create());
    ASSERT_TRUE(view) << component.errorString().toStdString();
    EXPECT_EQ(view->property("shown"), QVariant(true));

    QMetaObject::invokeMethod(view.get(), "turnOff");
    EXPECT_EQ(view->property("shown"), QVariant(false));
    EXPECT_FALSE(sharedUserDefaults()->value(&Keys::acceptSuggestionWithTab));

    sharedUserDefaults()->set(true, &Keys::acceptSuggestionWithTab);
    // The function assigned to the storage object, not to shown, so the property's binding is
    // still in place and follows this write.
    EXPECT_EQ(view->property("shown"), QVariant(true));
}
