#pragma once

#include <Support/AwaitHelpers.h>
#include <Support/CapturingLogSink.h>
#include <Support/FakeBackgroundServices/FakeBackgroundService.h>
#include <Support/FakeBackgroundServices/TestBus.h>

#include <XPCShared/XPCExtensionService.h>

#include <gtest/gtest.h>

#include <exception>
#include <functional>

// A test of the extension-service client against a fake bridge that hands out a fake service,
// under a bundle identifier base of the test's own.
class ExtensionServiceTest : public testing::Test
{
protected:
    using Fake = TestSupport::FakeBackgroundService;
    using Json = Fake::Json;

    void SetUp() override
    {
        ASSERT_TRUE(service->start());
        ASSERT_TRUE(bridge.start());
        handOut(*service);
    }

    // The bridge's answer from now on: the fake service's endpoint.
    void handOut(const Fake &fake, Json behaviour = Json::object())
    {
        behaviour["reply"] = Json::array({true, fake.uniqueName().toStdString()});
        bridge.setScript({{"methods", {{"launchExtensionServiceIfNeededWithReply", behaviour}}}});
    }

    size_t bridgeCalls() const { return bridge.receivedCalls("launchExtensionServiceIfNeededWithReply").size(); }

    TestSupport::ScopedLogCapture log;
    TestSupport::ScopedProductIdentity identity;
    Fake bridge{Fake::Role::bridge};
    std::unique_ptr<Fake> service = std::make_unique<Fake>(Fake::Role::extensionService);
    std::shared_ptr<XPCExtensionService> client = XPCExtensionService::create(Logger::client());
};

// Runs the task and returns what it threw; fails the test when it threw nothing.
template<typename T>
std::exception_ptr failureOf(QCoro::Task<T> task)
{
    try {
        TestSupport::await(std::move(task));
    } catch (const TestSupport::TimedOut &) {
        throw;
    } catch (...) {
        return std::current_exception();
    }
    ADD_FAILURE() << "the operation did not fail";
    return nullptr;
}

// The error an XPCExtensionServiceError or XPCCommunicationBridgeError carries, rethrown into
// the check.
template<typename Error>
void expectUnderlying(const std::exception_ptr &failure, const std::function<void(std::exception_ptr)> &check)
{
    try {
        std::rethrow_exception(failure);
    } catch (const Error &error) {
        check(error.underlying());
    } catch (const std::exception &other) {
        ADD_FAILURE() << "another error: " << other.what();
    }
}
