#pragma once

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

// Runs the SuiteWriter program (a second process writing a suite) to its end.
inline void runSuiteWriter(const QStringList &arguments)
{
    QProcess writer;
    writer.start(QStringLiteral(SUITE_WRITER), arguments);
    ASSERT_TRUE(writer.waitForFinished(30000)) << writer.errorString().toStdString();
    ASSERT_EQ(writer.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
}
