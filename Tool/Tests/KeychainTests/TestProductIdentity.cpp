/*
 * Writes a minimal application bundle, holding just an Info.plist, into a temporary folder before
 * the first test and makes it the main bundle. The plist carries the random base that
 * testBundleIdentifierBase gives this process. The environment registers itself during static
 * initialization and clears the bundle path again after the last test.
 */
#include "TestProductIdentity.h"

#include <Platform/Bundle.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

class TestProductIdentity : public testing::Environment
{
public:
    void SetUp() override
    {
        const QString bundlePath = folder_.filePath(QStringLiteral("Test.app"));
        ASSERT_TRUE(QDir().mkpath(bundlePath + QStringLiteral("/Contents")));
        QFile info(bundlePath + QStringLiteral("/Contents/Info.plist"));
        ASSERT_TRUE(info.open(QIODevice::WriteOnly));
        info.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                   "<key>BUNDLE_IDENTIFIER_BASE</key><string>"
                   + testBundleIdentifierBase().toUtf8() + "</string></dict></plist>\n");
        info.close();
        Platform::Bundle::setMainBundlePath(bundlePath);
    }

    void TearDown() override { Platform::Bundle::setMainBundlePath({}); }

private:
    QTemporaryDir folder_;
};

// GoogleTest owns the registered environment and deletes it itself.
[[maybe_unused]] testing::Environment *const environment = testing::AddGlobalTestEnvironment(new TestProductIdentity);

} // namespace

QString testBundleIdentifierBase()
{
    // Made at the first call and kept, so the plist and later callers agree.
    static const QString base = QStringLiteral("com.orvanta.navello.test-") + QUuid::createUuid().toString(QUuid::Id128);
    return base;
}
