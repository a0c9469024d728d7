#include <Platform/BinaryPropertyList.h>
#include <Platform/PropertyList.h>
#include <Support/HandWrittenBinaryList.h>
#include <Support/NamedRow.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QPoint>

#include <gtest/gtest.h>

#include <limits>

using Platform::BinaryPropertyList;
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
        {"lines", QStringLiteral("tab\tcr\rcrlf\r\nlf\n")},
        {"empty", QString()},
        {"data", QByteArray("\x00\x01\xff binary", 10)},
        {"date", QDateTime(QDate(2026, 12, 16), QTime(11, 12, 13), Qt::UTC)},
        {"array", QVariantList{1, QStringLiteral("two"), QVariantList{}}},
        {"dict", QVariantMap{{"nested", QVariantMap{{"deep", 3}}}}},
    };
}

// A standard writer's output in the given form (plistlib's FMT_XML or FMT_BINARY) of the Python
// value.
QByteArray writtenByPython(const char *value, const char *form)
{
    QProcess python;
    python.start("python3", {"-c", QStringLiteral("import plistlib, sys, datetime; sys.stdout.buffer.write(plistlib.dumps(%1, fmt=plistlib.%2))")
                                       .arg(QString::fromUtf8(value), QString::fromLatin1(form))});
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        ADD_FAILURE() << python.readAllStandardError().toStdString();
    return python.readAllStandardOutput();
}

// Reads the file as PropertyList::readFile does.
std::optional<QVariant> readAsFile(const QByteArray &content)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("values.plist"));
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return std::nullopt;
    file.close();
    return PropertyList::readFile(file.fileName());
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
assert v['lines'] == 'tab\tcr\rcrlf\r\nlf\n', repr(v['lines'])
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

// The binary form, which standard writers write as well, reads as the XML form does: every value
// kind with its type, and text with any character.
TEST(PropertyList, ReadsTheBinaryFormLikeTheXmlForm)
{
    const char *value = "{'a': [True, False, 1, -5, -2**63, 2**63-1, 1.5, -0.25, 'x', '中文 😀', '', b'\\x01', b'', "
                        "datetime.datetime(2020, 1, 2, 3, 4, 5), []], 'b': {'nested': {'deep': 3}}, '': {}}";
    const QVariantList list{true, false, qlonglong(1), qlonglong(-5), std::numeric_limits<qlonglong>::min(), std::numeric_limits<qlonglong>::max(),
                            1.5, -0.25, QStringLiteral("x"), QStringLiteral("中文 😀"), QString(), QByteArray("\x01"), QByteArray(),
                            QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC), QVariantList{}};
    const QVariantMap expected{{"a", list}, {"b", QVariantMap{{"nested", QVariantMap{{"deep", qlonglong(3)}}}}}, {"", QVariantMap{}}};
    const QByteArray binary = writtenByPython(value, "FMT_BINARY");
    ASSERT_TRUE(binary.startsWith("bplist00"));
    for (const QByteArray &document : {writtenByPython(value, "FMT_XML"), binary}) {
        SCOPED_TRACE(document.left(8).toStdString());
        const std::optional<QVariant> read = readAsFile(document);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->toMap(), expected);
        const QVariantList readList = read->toMap().value("a").toList();
        ASSERT_EQ(readList.size(), list.size());
        for (qsizetype i = 0; i < list.size(); ++i)
            EXPECT_EQ(readList[i].typeId(), list[i].typeId()) << i;
    }
    EXPECT_EQ(readAsFile(writtenByPython("{'t\\x01': 'a\\x01\\x1b\\r\\n\\ufffe'}", "FMT_BINARY")),
              QVariant(QVariantMap{{QStringLiteral("t\x01"), QStringLiteral("a\x01\x1b\r\n\uFFFE")}}));
}

// Text goes into the XML form with every character it can carry (a carriage return as a
// reference, since XML readers turn a bare one into a line feed); text with characters it cannot
// carry puts the whole list into the binary form. Standard readers read both back unchanged.
TEST(PropertyList, WritesTextWithEveryCharacterEitherFormCarries)
{
    struct Case
    {
        const char *name;
        QString text;
        const char *form;
    };
    const Case cases[] = {
        {"tab, line feed, carriage return", QStringLiteral("t\tn\nr\rrn\r\n"), "<?xml"},
        {"delete, C1 control, astral", QStringLiteral("\x7f\u0085😀"), "<?xml"},
        {"escape", QStringLiteral("\x1b[31m"), "bplist00"},
        {"unit separator", QStringLiteral("a\x1f"), "bplist00"},
        {"non-character", QStringLiteral("\uFFFE\uFFFF"), "bplist00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QVariantMap value{{"text", c.text}, {c.text, QVariantList{c.text}}};
        const std::optional<QByteArray> document = PropertyList::toData(value);
        ASSERT_TRUE(document);
        EXPECT_TRUE(document->startsWith(c.form)) << document->left(8).toStdString();
        EXPECT_EQ(PropertyList::fromData(*document), QVariant(value));

        QTemporaryDir dir;
        QFile file(dir.filePath("values.plist"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(*document);
        file.close();
        QProcess python;
        python.start("python3", {"-c", "import plistlib, sys, json; v = plistlib.load(open(sys.argv[1], 'rb')); "
                                       "t = json.loads(sys.argv[2]); assert v == {'text': t, t: [t]}, repr(v); print('ok')",
                                 file.fileName(), QString::fromUtf8(QJsonDocument(QJsonArray{c.text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1)});
        ASSERT_TRUE(python.waitForFinished(30000));
        EXPECT_EQ(python.readAllStandardOutput().trimmed(), "ok") << python.readAllStandardError().toStdString();
    }
}

// A value's normal form is what a round trip through a list gives back, without the round trip
// where there is nothing to change.
TEST(PropertyList, NormalizedIsWhatARoundTripGivesBack)
{
    const QVariant values[] = {
        true, 7, qlonglong(-7), 7u, qulonglong(7), 2.5, -0.0, std::numeric_limits<double>::infinity(), 1.5f,
        QStringLiteral("text\r\n\t"), QStringLiteral("\x1b"), QString(), QByteArray("\x00\x01", 2),
        QDateTime(QDate(2026, 12, 16), QTime(11, 12, 13, 456), Qt::OffsetFromUTC, 3600), QStringList{QStringLiteral("a")},
        QVariantHash{{"a", 1}}, everyKind(),
    };
    for (const QVariant &value : values) {
        SCOPED_TRACE(value.typeName());
        const std::optional<QVariant> normal = PropertyList::normalized(value);
        ASSERT_TRUE(normal);
        const std::optional<QByteArray> document = PropertyList::toData(QVariantMap{{"v", value}});
        ASSERT_TRUE(document);
        const QVariant expected = PropertyList::fromData(*document).value_or(QVariant()).toMap().value("v");
        EXPECT_EQ(normal->typeId(), expected.typeId());
        EXPECT_EQ(*normal, expected);
    }
    const QVariant refused[] = {QVariant(), QString(QChar(0)), QString(QChar(0xDC00)), QVariant::fromValue(QPoint(1, 2)),
                                std::numeric_limits<qulonglong>::max(), QVariantList{QString(QChar(0))}};
    for (const QVariant &value : refused)
        EXPECT_FALSE(PropertyList::normalized(value)) << value.typeName();
}

// NUL and unpaired surrogates have no form in either: UTF-8 text cannot hold them.
TEST(PropertyList, RefusesTextNeitherFormCarries)
{
    for (const QString &text : {QString(QChar(0)), QStringLiteral("a") + QChar(0xD800), QString(QChar(0xDC00)) + QStringLiteral("b")}) {
        EXPECT_FALSE(PropertyList::toData(text));
        EXPECT_FALSE(PropertyList::toData(QVariantMap{{text, 1}}));
        EXPECT_FALSE(PropertyList::toData(QVariantList{QVariantMap{{"a", text}}}));
    }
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
    for (const char *document : documents) {
        EXPECT_FALSE(PropertyList::fromXml(document)) << document;
        EXPECT_FALSE(PropertyList::fromData(document)) << document;
    }
    const QByteArray binary = writtenByPython("{'a': [1, 'two', b'3']}", "FMT_BINARY");
    const QByteArray binaryDocuments[] = {
        "bplist00",
        "bplist00 and no more than this",
        binary.left(binary.size() / 2),
        binary.left(binary.size() - 1),
        writtenByPython("{'uid': plistlib.UID(1)}", "FMT_BINARY"),
        TestSupport::binaryList({{"\xA1", {0}}}),
        TestSupport::binaryList({{"\xD1", {1, 2}}, {"\x51k", {}}, {"\xA2", {1, 0}}}),
    };
    for (const QByteArray &document : binaryDocuments)
        EXPECT_FALSE(PropertyList::fromData(document)) << document.toHex().toStdString();
}

// Arrays nested `depth` deep, in the XML form and in the binary form.
QByteArray nestedXml(int depth)
{
    return "<plist version=\"1.0\">" + QByteArray("<array>").repeated(depth) + QByteArray("</array>").repeated(depth) + "</plist>";
}

QByteArray nestedBinary(int depth)
{
    QList<TestSupport::BinaryListObject> objects;
    for (quint64 level = 1; level < quint64(depth); ++level)
        objects.append(TestSupport::BinaryListObject{"\xA1", {level}});
    objects.append(TestSupport::BinaryListObject{"\xA0", {}});
    return TestSupport::binaryList(objects);
}

// Reading recurses: a list nested too deep is refused rather than exhausting the stack, the binary
// form before libplist, which recurses without a limit, sees it.
TEST(PropertyList, RefusesListsNestedTooDeeply)
{
    const int deepest = PropertyList::maximumDepth;
    EXPECT_TRUE(PropertyList::fromData(nestedXml(deepest)));
    EXPECT_TRUE(PropertyList::fromData(nestedBinary(deepest)));
    for (const int depth : {deepest + 1, 32768, 200000}) {
        SCOPED_TRACE(depth);
        EXPECT_FALSE(PropertyList::fromData(nestedXml(depth)));
        EXPECT_FALSE(PropertyList::fromData(nestedBinary(depth)));
    }
}

TEST(PropertyList, RefusesValuesWithoutAPropertyListForm)
{
    EXPECT_FALSE(PropertyList::toXml(QVariant()));
    EXPECT_FALSE(PropertyList::toXml(QVariantMap{{"a", QVariantList{QVariant::fromValue(QPoint(1, 2))}}}));
}

namespace {

// 100 000 references to three strings: past the least allowance, so what lets them through is
// the allowance of a value per byte.
QVariantList sharedStrings()
{
    QVariantList strings;
    for (int i = 0; i < 100000; ++i)
        strings.append(QStringLiteral("shared %1").arg(i % 3));
    return strings;
}

QVariantList numbers()
{
    QVariantList list;
    for (qlonglong i = 0; i < 1000; ++i)
        list.append(i);
    return list;
}

// A list written as a chain of arrays, each referring four times to the next, expands to four times
// as many values with every six bytes; `read` when it stays within the bound.
struct ReferenceChainRow
{
    const char *name;
    int levels;
    qsizetype bytes;
    bool read;
};

using TestSupport::PrintTo;

class BinaryListReferenceChain : public testing::TestWithParam<ReferenceChainRow>
{};

QVariant referenceChainValue(int levels)
{
    QVariant chain = QVariantList();
    for (int level = 0; level < levels; ++level)
        chain = QVariantList{chain, chain, chain, chain};
    return QVariantMap{{"k", chain}};
}

} // namespace

// Standard writers write an equal string, number or date once and refer to it wherever it occurs,
// and Python's writes a list it meets twice once: however many references share a value, the list
// is read.
TEST(BinaryPropertyList, ReadsListsSharingValues)
{
    struct Case
    {
        const char *writer;
        QByteArray document;
        QVariantMap value;
    };
    const QVariantMap strings{{"strings", sharedStrings()}};
    const Case cases[] = {
        {"ours", BinaryPropertyList::write(strings).value_or(QByteArray()), strings},
        {"Python's", writtenByPython("{'strings': ['shared %d' % (i % 3) for i in range(100000)]}", "FMT_BINARY"), strings},
        {"Python's, a list twice", writtenByPython("(lambda numbers: {'a': numbers, 'b': numbers})(list(range(1000)))", "FMT_BINARY"),
         QVariantMap{{"a", numbers()}, {"b", numbers()}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.writer);
        ASSERT_TRUE(BinaryPropertyList::isBinary(c.document));
        // A few bytes a reference: what is equal is written once.
        EXPECT_LT(c.document.size(), 300000);
        EXPECT_EQ(BinaryPropertyList::read(c.document), QVariant(c.value));
    }
}

// libplist makes a value of every reference, so containers that refer to one another over and over
// expand exponentially: past the bound such a list is refused before anything expands, however
// short it is.
TEST_P(BinaryListReferenceChain, IsRefusedPastTheBound)
{
    const ReferenceChainRow &row = GetParam();
    const QByteArray document = TestSupport::referenceChain(row.levels);
    ASSERT_EQ(document.size(), row.bytes);
    const std::optional<QVariant> read = BinaryPropertyList::read(document);
    if (row.read)
        EXPECT_EQ(read, referenceChainValue(row.levels));
    else
        EXPECT_FALSE(read);
}

INSTANTIATE_TEST_SUITE_P(Sizes, BinaryListReferenceChain,
                         testing::Values(ReferenceChainRow{"Levels7Bytes91", 7, 91, true}, ReferenceChainRow{"Levels8Bytes97", 8, 97, false},
                                         ReferenceChainRow{"Levels20Bytes169", 20, 169, false}, ReferenceChainRow{"Levels25Bytes199", 25, 199, false},
                                         ReferenceChainRow{"Levels30Bytes229", 30, 229, false}, ReferenceChainRow{"Levels36Bytes265", 36, 265, false},
                                         ReferenceChainRow{"Levels41Bytes295", 41, 295, false}),
                         TestSupport::RowName());
