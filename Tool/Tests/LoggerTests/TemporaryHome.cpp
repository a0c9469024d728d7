#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

// The tests of this executable get a home folder of their own, so the shared log file never lands
// in the real user's log folder, also when the executable is run outside scripts/test.sh.
class TemporaryHome : public testing::Environment
{
public:
    void SetUp() override
    {
        home_.emplace();
        ASSERT_TRUE(home_->isValid());
        qputenv("HOME", QFile::encodeName(home_->path()));
    }

private:
    std::optional<QTemporaryDir> home_;
};

[[maybe_unused]] testing::Environment *const temporaryHome = testing::AddGlobalTestEnvironment(new TemporaryHome);

} // namespace
