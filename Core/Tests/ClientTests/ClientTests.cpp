/*
 * Checks the shared client that getService() hands out: repeated calls return one instance, two
 * threads racing for the first call get the same one, and resetService() makes the next call build
 * another. With the preview variable set to "1" the call throws instead. The environment and the
 * client outlive a single test, so the tests set or clear the variable themselves before asking.
 */
#include <Client/Client.h>

#include <QtGlobal>

#include <gtest/gtest.h>

#include <Support/NamedRow.h>

#include <thread>

namespace {

struct PreviewCase
{
    const char *name;
    // No value removes the variable, while an empty array still goes through qputenv, so the two
    // are separate cases.
    std::optional<QByteArray> value;
    bool refused;
};

using TestSupport::PrintTo;

class SharedClient : public testing::TestWithParam<PreviewCase>
{
};

TEST_P(SharedClient, RefusesOnlyWhileRunningForPreviews)
{
    if (GetParam().value)
        qputenv("XCODE_RUNNING_FOR_PREVIEWS", *GetParam().value);
    else
        qunsetenv("XCODE_RUNNING_FOR_PREVIEWS");
    if (!GetParam().refused) {
        const auto first = getService();
        ASSERT_TRUE(first);
        EXPECT_EQ(getService(), first);
        return;
    }
    // The second attempt shows that a refusal leaves no client behind for a later call to return.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            getService();
            ADD_FAILURE() << "the client was handed out";
        } catch (const std::exception &error) {
            EXPECT_STREQ(error.what(), "The operation couldn’t be completed. (Client.RunningInPreview error 1.)");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SharedClient,
                         testing::Values(PreviewCase{"One", QByteArray("1"), true}, PreviewCase{"True", QByteArray("true"), false},
                                         PreviewCase{"Zero", QByteArray("0"), false}, PreviewCase{"Empty", QByteArray(""), false},
                                         PreviewCase{"Unset", std::nullopt, false}),
                         TestSupport::RowName());

TEST(SharedClient, ConcurrentFirstCallsGetTheSameClient)
{
    qunsetenv("XCODE_RUNNING_FOR_PREVIEWS");
    // The first calls of the process, also after the tests before this one.
    resetService();
    // Each thread writes its own element, and both are joined before the reads, so no lock is
    // needed.
    std::shared_ptr<XPCExtensionService> fromThreads[2];
    std::thread first([&] { fromThreads[0] = getService(); });
    std::thread second([&] { fromThreads[1] = getService(); });
    first.join();
    second.join();
    ASSERT_TRUE(fromThreads[0]);
    EXPECT_EQ(fromThreads[0], fromThreads[1]);
    EXPECT_EQ(fromThreads[0], getService());
}

TEST(SharedClient, AfterAResetTheNextCallMakesTheClientLaterCallsGet)
{
    qunsetenv("XCODE_RUNNING_FOR_PREVIEWS");
    const std::shared_ptr<XPCExtensionService> before = getService();
    resetService();
    const std::shared_ptr<XPCExtensionService> after = getService();
    ASSERT_TRUE(after);
    // The old client is still held by before, so the new one cannot reuse its address and pass for
    // it.
    EXPECT_NE(after, before);
    EXPECT_EQ(getService(), after);
}

} // namespace
