#include <Utils/Utf8String.h>

#include <QString>

#include <gtest/gtest.h>

// ASCII is narrowed in a pass of its own; the result is always what Qt's conversion gives.
TEST(Utf8String, IsQtsUtf8OfTheText)
{
    const QString texts[] = {
        QString(),
        QStringLiteral("let a = 1\r\n\tb\x7F"),
        QString(100000, u'x') + QStringLiteral("\u00e9"),
        QStringLiteral("\u65e5\u5fd7 \U0001F600"),
        QString(QChar(0xD800)) + QStringLiteral("a"), // a lone surrogate
        QStringLiteral("\u0100"),                   // low byte ASCII, the unit not
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.left(20).toStdString());
        EXPECT_EQ(utf8String(text), text.toStdString());
    }
}
