/*
 * Checks that printLine() writes UTF-8 and one line feed, even for a null string.
 */
#include <Utils/StandardOutput.h>

#include <gtest/gtest.h>

TEST(StandardOutput, PrintsTheTextAsUtf8WithALineEnd)
{
    testing::internal::CaptureStdout();
    StandardOutput::printLine(QStringLiteral("文件不存在: /tmp/a b"));
    StandardOutput::printLine(QString());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "文件不存在: /tmp/a b\n\n");
}
