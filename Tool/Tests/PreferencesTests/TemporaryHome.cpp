#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Every test of this executable runs with a home and settings folder of its own, so nothing lands
// in the real user's folders, also when the executable is run outside scripts/test.sh.
class TemporaryHome : public testing::Environment
{
public:
    void SetUp() override
    {
        home_.emplace();
        ASSERT_TRUE(home_->isValid());
        qputenv("HOME", QFile::encodeName(home_->path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_->filePath(QStringLiteral(".config"))));
    }

private:
    std::optional<QTemporaryDir> home_;
};

[[maybe_unused]] testing::Environment *const temporaryHome = testing::AddGlobalTestEnvironment(new TemporaryHome);

} // namespace
