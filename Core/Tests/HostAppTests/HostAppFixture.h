#pragma once

#include <Support/AwaitHelpers.h>
#include <Support/CapturingLogSink.h>
#include <Support/QtPrinters.h>
#include <Support/FakeBackgroundServices/FakeBackgroundService.h>
#include <Support/FakeBackgroundServices/TestBus.h>

#include <Client/Client.h>
#include <HostApp/MainView.h>
#include <HostApp/ServiceStatusMonitor.h>
#include <Platform/ProgramTable.h>
#include <Preferences/SharedUserDefaults.h>
#include <ProductConfigManager/ProductConfigManager.h>
#include <Toast/ToastController.h>

#include <QClipboard>
#include <QDBusConnection>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

// A repeating timer on a clock the test moves by hand.
class FakeTimer : public RepeatingTimer
{
public:
    struct Clock
    {
        std::chrono::milliseconds now{0};
        std::chrono::milliseconds next{0};
        std::chrono::milliseconds interval{0};
        std::function<void()> tick;
        bool running = false;
        int starts = 0;

        // Moves the clock to the time, firing every tick that falls due on the way.
        void advanceTo(std::chrono::milliseconds time)
        {
            while (running && next <= time) {
                now = next;
                next += interval;
                tick();
            }
            now = time;
        }
    };

    explicit FakeTimer(std::shared_ptr<Clock> clock) : clock_(std::move(clock)) {}

    void start(std::chrono::milliseconds interval, std::function<void()> tick) override
    {
        clock_->interval = interval;
        clock_->tick = std::move(tick);
        clock_->next = clock_->now;
        clock_->running = true;
        ++clock_->starts;
    }
    void stop() override { clock_->running = false; }

private:
    std::shared_ptr<Clock> clock_;
};

// The window against a fake bridge that hands out a fake extension service, under a bundle
// identifier base of the test's own, with the toasts it raises recorded. Each test starts from
// what a process of its own would hold, whatever tests ran before it in the process.
class HostAppTest : public testing::Test
{
protected:
    using Fake = TestSupport::FakeBackgroundService;
    using Json = Fake::Json;
    using Toast = std::pair<QString, ToastType>;

    void SetUp() override
    {
        qunsetenv("XCODE_RUNNING_FOR_PREVIEWS");
        resetProcessWideState();
        ASSERT_TRUE(service.start());
        ASSERT_TRUE(bridge.start());
        bridge.setScript({{"methods", {{"launchExtensionServiceIfNeededWithReply", {{"reply", {true, service.uniqueName().toStdString()}}}}}}});
    }

    void TearDown() override
    {
        Platform::ProgramTable::setPath(Platform::ExternalProgram::pluginkit, std::nullopt);
        if (runningName.isConnected())
            QDBusConnection::disconnectFromBus(runningName.name());
        resetProcessWideState();
    }

    // Drops what the process keeps across tests: the settings suite and the service client, both
    // named after the bundle identifier in force when they were made (the next use makes them for
    // the test's), the sign-in configuration (the test's bundle names none), the window's toasts
    // and the clipboard.
    static void resetProcessWideState()
    {
        setSharedUserDefaults(nullptr);
        setService(nullptr);
        ProductConfigManager::shared()->setProductConfig(std::nullopt);
        ToastController::shared().setMessages({});
        QGuiApplication::clipboard()->clear();
    }

    // The extension service counts as running while a process owns its bundle identifier.
    void serviceRuns()
    {
        runningName = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("running-extension-service"));
        ASSERT_TRUE(runningName.registerService(ServiceStatusMonitor::extensionServiceIdentifier()));
    }
    void serviceStops() { ASSERT_TRUE(runningName.unregisterService(ServiceStatusMonitor::extensionServiceIdentifier())); }

    // Sets the behaviour of the named methods; the others keep theirs.
    void scriptService(const Json &methods)
    {
        scriptedMethods.update(methods);
        service.setScript({{"methods", scriptedMethods}});
    }
    // The behaviour of a call that fails with the description.
    static Json errorReply(const std::string &description)
    {
        return {{"error", {{"domain", "NSCocoaErrorDomain"}, {"code", 4097}, {"description", description}}}};
    }

    // The build's sign-in configuration names this login type.
    static void useLoginType(AuthenticationType type)
    {
        ProductConfigManager::shared()->setProductConfig(
            ProductConfig{QStringLiteral("https://sign.example.test"), Authentication{QStringLiteral("id"), type, QStringLiteral("label"), {}}});
    }

    ToastFunction toastRecorder()
    {
        return [this](const QString &text, ToastType type) { toasts.emplace_back(text, type); };
    }

    // A window whose status monitor runs on the fake clock.
    std::unique_ptr<MainView> makeWindow(ServiceStatusMonitor::LaunchAgentSetup setup = {})
    {
        auto *monitor = new ServiceStatusMonitor(std::move(setup), toastRecorder(), std::make_unique<FakeTimer>(clock));
        return std::make_unique<MainView>(monitor, toastRecorder());
    }

    // A window whose last status check found the service running (and permitted) or not.
    std::unique_ptr<MainView> windowWithService(bool running)
    {
        if (running)
            serviceRuns();
        if (!scriptedMethods.contains("getXPCServiceAccessibilityPermissionWithReply"))
            scriptService({{"getXPCServiceAccessibilityPermissionWithReply", {{"reply", {true}}}}});
        auto window = makeWindow();
        TestSupport::await(window->status()->checkServiceStatus());
        EXPECT_EQ(window->status()->serviceIsStart(), running);
        return window;
    }

    // Points the registry at a script that prints the text.
    void registryPrints(const QByteArray &output)
    {
        const QString path = scripts.filePath(QStringLiteral("registry"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nprintf '%s' '" + output + "'\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Platform::ProgramTable::setPath(Platform::ExternalProgram::pluginkit, path);
    }

    size_t callsOf(const std::string &method) const { return service.receivedCalls(method).size(); }

    // The text of a toast that a window (its container) shows and that begins so.
    static std::optional<QString> shownToast(const QString &start)
    {
        for (const ToastController::Message &toast : ToastController::shared().messages()) {
            if (toast.content.startsWith(start))
                return toast.content;
        }
        return std::nullopt;
    }

    TestSupport::ScopedLogCapture log;
    TestSupport::ScopedProductIdentity identity;
    Fake bridge{Fake::Role::bridge};
    Fake service{Fake::Role::extensionService};
    QDBusConnection runningName{QString()};
    std::shared_ptr<FakeTimer::Clock> clock = std::make_shared<FakeTimer::Clock>();
    std::vector<Toast> toasts;
    QTemporaryDir scripts;
    Json scriptedMethods = Json::object();
};
