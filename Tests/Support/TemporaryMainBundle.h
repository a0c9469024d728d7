/*
 * Creates a bundle directory inside a temporary folder and points the static main bundle path at
 * it for the lifetime of one object.
 */
#pragma once

#include <Platform/Bundle.h>
#include <Platform/PropertyList.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

namespace TestSupport {

// A bundle of its own as the main bundle while it exists, with the Info.plist the test writes.
class TemporaryMainBundle
{
public:
    TemporaryMainBundle()
    {
        EXPECT_TRUE(QDir().mkpath(bundle_.contentsPath()));
        Platform::Bundle::setMainBundlePath(bundle_.bundlePath());
    }
    // Sets an empty path and does not restore one that was set before construction.
    ~TemporaryMainBundle() { Platform::Bundle::setMainBundlePath({}); }
    TemporaryMainBundle(const TemporaryMainBundle &) = delete;
    TemporaryMainBundle &operator=(const TemporaryMainBundle &) = delete;

    const Platform::Bundle &bundle() const { return bundle_; }

    // A failed ASSERT returns from this function only, so the calling test carries on after it.
    void writeInfo(const QVariant &info) const
    {
        const std::optional<QByteArray> xml = Platform::PropertyList::toXml(info);
        ASSERT_TRUE(xml);
        QFile file(bundle_.infoPlistPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(*xml);
    }

private:
    // Must stay declared before bundle_, whose initialiser takes its path from this folder.
    QTemporaryDir folder_;
    Platform::Bundle bundle_{folder_.filePath(QStringLiteral("Test.app"))};
};

} // namespace TestSupport
