#include <LspService/LspService.h>

#include <Platform/Bundle.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

// Without its agent the product cannot work: the first use of the shared controller ends the
// process with a failure status and the reason on standard error.
TEST(SharedAgentControllerDeathTest, ABundleWithoutTheAgentEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QTemporaryDir bundle;
    EXPECT_EXIT(
        {
            Platform::Bundle::setMainBundlePath(bundle.path());
            LspService::shared();
            QCoreApplication::exec();
        },
        testing::ExitedWithCode(EXIT_FAILURE), "Error creating data channel: the bundle has no agent executable at ");
}
