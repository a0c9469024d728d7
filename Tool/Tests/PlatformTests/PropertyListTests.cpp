#include <Platform/PropertyList.h>

#include <QDateTime>
#include <QProcess>
#include <QTemporaryDir>
#include <QPoint>

#include <gtest/gtest.h>

using Platform::PropertyList;

namespace {

QVariantMap everyKind()
{
    return {
        {"bool", true},
        {"false", false},
        {"integer", qlonglong(-9007199254740993)},
        {"real", 2.5},
        {"text", QStringLiteral("ascii <&> 中文 \"quoted\"")},
        {"empty", QString()},
        {"data", QByteArray("\x00\x01\xff binary", 10)},
        {"date", QDateTime(QDate(2026, 12, 16), QTime(11, 12, 13), Qt::UTC)},
        {"array", QVariantList{1, QStringLiteral("two"), QVariantList{}}},
        {"dict", QVariantMap{{"nested", QVariantMap{{"deep", 3}}}}},
    };
}

} // namespace

TEST(PropertyList, RoundTripsEveryValueKind)
{
    const std::optional<QByteArray> xml = PropertyList::toXml(everyKind());
    ASSERT_TRUE(xml);
    const std::optional<QVariant> back = PropertyList::fromXml(*xml);
    ASSERT_TRUE(back);
    const QVariantMap map = back->toMap();
    EXPECT_EQ(map.value("bool").typeId(), QMetaType::Bool);
    EXPECT_EQ(map.value("integer").typeId(), QMetaType::LongLong);
    EXPECT_EQ(map.value("real").typeId(), QMetaType::Double);
    EXPECT_EQ(map.value("data").typeId(), QMetaType::QByteArray);
    EXPECT_EQ(map.value("date").typeId(), QMetaType::QDateTime);
    EXPECT_EQ(map, everyKind());
}

TEST(PropertyList, StandardParserReadsWhatWeWrite)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("values.plist");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(*PropertyList::toXml(everyKind()));
    file.close();

    // Python's plistlib is an independent reader of the macOS format.
    const QString script = QStringLiteral(R"(
import plistlib, sys, datetime
with open(sys.argv[1], 'rb') as f:
    v = plistlib.load(f)
assert v['bool'] is True and v['false'] is False, v
assert v['integer'] == -9007199254740993
assert v['real'] == 2.5
assert v['text'] == 'ascii <&> 中文 "quoted"'
assert v['empty'] == ''
assert v['data'] == b'\x00\x01\xff binary'
assert v['date'] == datetime.datetime(2026, 12, 16, 11, 12, 13)
assert v['array'] == [1, 'two', []]
assert v['dict'] == {'nested': {'deep': 3}}
print('ok')
)");
    QProcess python;
    python.start("python3", {"-c", script, path});
    ASSERT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    EXPECT_EQ(python.readAllStandardOutput().trimmed(), "ok");
}

TEST(PropertyList, ReadsWhatAStandardWriterWrites)
{
    QProcess python;
    python.start("python3", {"-c", "import plistlib,sys,datetime; sys.stdout.buffer.write(plistlib.dumps("
                                   "{'a': [True, 1, 1.5, 'x', b'\\x01', datetime.datetime(2020,1,2,3,4,5)], 'b': {}}))"});
    ASSERT_TRUE(python.waitForFinished(30000));
    const std::optional<QVariant> value = PropertyList::fromXml(python.readAllStandardOutput());
    ASSERT_TRUE(value);
    const QVariantMap expected{
        {"a", QVariantList{true, qlonglong(1), 1.5, QStringLiteral("x"), QByteArray("\x01"),
                           QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC)}},
        {"b", QVariantMap{}},
    };
    EXPECT_EQ(value->toMap(), expected);
}

TEST(PropertyList, RejectsMalformedDocuments)
{
    const char *documents[] = {
        "",
        "not xml",
        "<plist version=\"1.0\"><dict><key>a</key></dict></plist>",
        "<plist version=\"1.0\"><dict><string>no key</string></dict></plist>",
        "<plist version=\"1.0\"><integer>12x</integer></plist>",
        "<plist version=\"1.0\"><data>!!!</data></plist>",
        "<plist version=\"1.0\"><unknown/></plist>",
        "<plist version=\"1.0\"><string>a</string><string>b</string></plist>",
        "<plist version=\"1.0\"><dict><key>a</key><string>x</string>",
    };
    for (const char *document : documents)
        EXPECT_FALSE(PropertyList::fromXml(document)) << document;
}

TEST(PropertyList, RefusesValuesWithoutAPropertyListForm)
{
    EXPECT_FALSE(PropertyList::toXml(QVariant()));
    EXPECT_FALSE(PropertyList::toXml(QVariantMap{{"a", QVariantList{QVariant::fromValue(QPoint(1, 2))}}}));
}
