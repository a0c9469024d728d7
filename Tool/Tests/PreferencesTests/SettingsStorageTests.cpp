/*
 * These tests fix the form in which settings are stored, using a MemoryStore whose map of values
 * can be filled and inspected directly. Reads go from a raw stored object through the key's kind
 * to a typed value, with the key's default for whatever does not fit; writes go the other way and
 * are checked in the map. Further tests take fonts, commands and integers through both directions,
 * and the last one covers seeding, which writes only where the key holds nothing. The forms matter
 * beyond one run, since settings files written earlier have to stay readable.
 */
#include "SettingsTestSupport.h"

#include <Preferences/UserDefaultPreferenceKeys.h>

#include <Utils/JsonSupport.h>

#include <QFontDatabase>
#include <QUrl>

#include <functional>
#include <limits>

namespace {

using Keys = UserDefaultPreferenceKeys;

// A key set with the kinds the product's own keys do not use: a retired key, an address, an
// integer and an optional text.
struct ExtendedKeys : UserDefaultPreferenceKeys
{
    // The default is true, so reading a stored false shows that a retired key is still looked up
    // in the store.
    DeprecatedPreferenceKey<bool> retiredToggle() const { return {true, QStringLiteral("RetiredToggle")}; }
    DeprecatedPreferenceKey<WidgetColorScheme> retiredScheme() const { return {WidgetColorScheme::light, QStringLiteral("RetiredScheme")}; }
    PreferenceKey<QUrl> homePage() const { return {QUrl(QStringLiteral("https://example.com/")), QStringLiteral("HomePage")}; }
    PreferenceKey<int> retryCount() const { return {3, QStringLiteral("RetryCount")}; }
    PreferenceKey<std::optional<QString>> nickname() const { return {std::nullopt, QStringLiteral("Nickname")}; }
    // This key and the two after it add a wider, a narrower and an unsigned kind to the plain int
    // above. Their default 7, like the 3 of retryCount, is not among the integers that the range
    // test stores, so a default can't be mistaken for a stored value there.
    PreferenceKey<qint64> offset() const { return {7, QStringLiteral("Offset")}; }
    PreferenceKey<short> level() const { return {7, QStringLiteral("Level")}; }
    PreferenceKey<unsigned> count() const { return {7, QStringLiteral("Count")}; }
};

// Writes exist only for keys of the key protocol.
template<typename Path>
concept Writable = requires(MemoryStore store, Path path) {
    // Both calls must compile for the concept to hold. Because false is the value written, it can
    // only be asked about keys that accept a Boolean.
    store.set(false, path);
    store.storeDefaultIfMissing(path);
};
static_assert(!Writable<decltype(&ExtendedKeys::retiredToggle)>);
// The counterpart of the check above: without it, a mistake in the concept that made it false for
// all keys would go unnoticed.
static_assert(Writable<decltype(&Keys::isLogin)>);

// One stored object and what it should read as. The check is a function and not an expected value
// because the value types differ from row to row, and because some rows read two keys.
struct ReadCase
{
    const char *name;
    const char *key;
    // Put into the store exactly as given, so a row can hold objects that a typed write would not
    // produce.
    QVariant stored;
    std::function<void(const UserDefaultsType &)> check;
};

// Goes through the same JSON conversion as the type itself, so the row using it tests reading
// alone; the member names of the text are pinned in WritesStoreTheStoredForm.
QString colourJson(double red, double green, double blue, double alpha)
{
    return QString::fromStdString(nlohmann::json(StorableColor{red, green, blue, alpha}).dump());
}

} // namespace

TEST(SettingsStorage, ReadWriteAndRemoveABooleanSetting)
{
    MemoryStore store;
    EXPECT_TRUE(store.value(&Keys::acceptSuggestionWithTab));
    store.set(false, &Keys::acceptSuggestionWithTab);
    EXPECT_EQ(store.values.value(QStringLiteral("AcceptSuggestionWithTab")), QVariant(false));
    EXPECT_FALSE(store.value(&Keys::acceptSuggestionWithTab));
    // Storing nothing removes the entry, after which the default shows through again. A stored
    // false would still read as false.
    store.setValueForKey(std::nullopt, QStringLiteral("AcceptSuggestionWithTab"));
    EXPECT_TRUE(store.value(&Keys::acceptSuggestionWithTab));
}

// What each stored object reads as; anything not in the key's stored form reads as the default.
TEST(SettingsStorage, StoredFormsRead)
{
    // The name is there but the feature names no known kind, in contrast to the row in which the
    // name is missing.
    const QString commandWithBrokenFeature = QStringLiteral(R"([{"name": "mine", "feature": {"nothing": {}}}])");
    // Rows are chosen so that a lenient conversion gives a different answer from the default. The
    // text "false" sits under a key whose default is true, since QVariant would convert it to
    // false; the integer 1 sits under a key whose default is false. For the integer too large, 1
    // shifted left by 40 has only zeros in its low 32 bits, so cutting it to an int would give 0
    // where 3 is expected. Raw value 0 must read as a real case and not as something missing.
    const ReadCase cases[] = {
        {"text under a Boolean key", "AcceptSuggestionWithTab", QStringLiteral("false"),
         [](auto &s) { EXPECT_TRUE(s.value(&Keys::acceptSuggestionWithTab)); }},
        {"integer 0 under a Boolean key", "AcceptSuggestionWithTab", qlonglong(0),
         [](auto &s) { EXPECT_TRUE(s.value(&Keys::acceptSuggestionWithTab)); }},
        {"integer 1 under a Boolean key", "HideCircularWidget", qlonglong(1),
         [](auto &s) { EXPECT_FALSE(s.value(&Keys::hideCircularWidget)); }},
        {"capitalised isLogin", "IsLogin", true, [](auto &s) { EXPECT_FALSE(s.value(&Keys::isLogin)); }},
        {"raw value naming no case", "WidgetColorScheme", qlonglong(7),
         [](auto &s) { EXPECT_EQ(s.value(&Keys::widgetColorScheme), WidgetColorScheme::dark); }},
        {"raw value 0", "WidgetColorScheme", qlonglong(0),
         [](auto &s) { EXPECT_EQ(s.value(&Keys::widgetColorScheme), WidgetColorScheme::system); }},
        {"raw value as text", "WidgetColorScheme", QStringLiteral("0"),
         [](auto &s) { EXPECT_EQ(s.value(&Keys::widgetColorScheme), WidgetColorScheme::dark); }},
        {"shared key holding text", "SuggestionPresentationMode", QStringLiteral("line"),
         [](auto &s) {
             EXPECT_EQ(s.value(&Keys::suggestionPresentationMode), SuggestionPresentationMode::line);
             // The same text is no integer, so the other member falls back to its own default and
             // not to a counterpart of "line".
             EXPECT_EQ(s.value(&Keys::presentationMode), PresentationMode::nearbyTextCursor);
         }},
        {"shared key holding an integer", "SuggestionPresentationMode", qlonglong(1),
         [](auto &s) {
             EXPECT_EQ(s.value(&Keys::presentationMode), PresentationMode::floatingWidget);
             // The reverse of the row above: an integer fits presentationMode and leaves the text
             // member at its default.
             EXPECT_EQ(s.value(&Keys::suggestionPresentationMode), SuggestionPresentationMode::automatic);
         }},
        {"list as JSON text", "SuggestionFeatureEnabledProjectList", QStringLiteral(R"(["a","b"])"),
         [](auto &s) { EXPECT_EQ(s.value(&Keys::suggestionFeatureEnabledProjectList), QStringList({"a", "b"})); }},
        {"list text that is no JSON array", "SuggestionFeatureEnabledProjectList", QStringLiteral(R"({"a": 1})"),
         [](auto &s) { EXPECT_EQ(s.value(&Keys::suggestionFeatureEnabledProjectList), QStringList()); }},
        {"list stored as a property-list array", "SuggestionFeatureEnabledProjectList", QVariantList{QStringLiteral("a")},
         [](auto &s) { EXPECT_EQ(s.value(&Keys::suggestionFeatureEnabledProjectList), QStringList()); }},
        {"empty colour text", "CodeBackgroundColorLight", QString(),
         [](auto &s) { EXPECT_EQ(s.value(&Keys::codeBackgroundColorLight), std::nullopt); }},
        {"colour JSON", "CodeBackgroundColorLight", colourJson(1, 0.5, 0, 1),
         [](auto &s) { EXPECT_EQ(s.value(&Keys::codeBackgroundColorLight), (StorableColor{1, 0.5, 0, 1})); }},
        {"integer under a real key", "RealtimeSuggestionDebounce", qlonglong(1),
         [](auto &s) { EXPECT_EQ(s.value(&Keys::realtimeSuggestionDebounce), 0.2); }},
        {"font text that is no font", "SuggestionCodeFont", QStringLiteral("garbage"),
         [](auto &s) { EXPECT_EQ(s.value(&Keys::suggestionCodeFont), resolveKeyPath(&Keys::suggestionCodeFont).defaultValue()); }},
        {"commands with one nameless command", "CustomCommands", QStringLiteral(R"([{"feature": {"customChat": {}}}])"),
         [](auto &s) { EXPECT_EQ(s.value(&Keys::customCommands), CustomCommand::builtInCommands()); }},
        {"command with a broken feature", "CustomCommands", commandWithBrokenFeature,
         [](auto &s) {
             // A broken feature costs only that feature: the command is kept, with an empty chat
             // feature in its place. A missing name is worse, as the row before shows, and makes
             // the whole list read as the built-in commands.
             const QList<CustomCommand> commands = s.value(&Keys::customCommands);
             // Stops this check before the index below is used on an empty list. The assertion
             // returns from the lambda only, so the loop goes on with its checks of the store.
             ASSERT_EQ(commands.size(), 1);
             EXPECT_EQ(commands[0].feature, (CustomCommand::Feature(CustomCommand::ChatWithSelection{QString(), QString(), false})));
         }},
        {"retired key", "RetiredToggle", false, [](auto &s) { EXPECT_FALSE(s.value(&ExtendedKeys::retiredToggle)); }},
        {"retired enumeration key", "RetiredScheme", qlonglong(2),
         [](auto &s) { EXPECT_EQ(s.value(&ExtendedKeys::retiredScheme), WidgetColorScheme::dark); }},
        {"integer too large for the kind", "RetryCount", qlonglong(1) << 40,
         [](auto &s) { EXPECT_EQ(s.value(&ExtendedKeys::retryCount), 3); }},
        {"address text", "HomePage", QStringLiteral("https://example.org/a%20b"),
         [](auto &s) { EXPECT_EQ(s.value(&ExtendedKeys::homePage), QUrl(QStringLiteral("https://example.org/a%20b"))); }},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each row, as several rows use the same key and the write count must
        // start at zero.
        MemoryStore store;
        // Inserted into the map directly, which bypasses the typed conversion and leaves the write
        // count untouched.
        store.values.insert(QString::fromLatin1(c.key), c.stored);
        c.check(store);
        EXPECT_EQ(store.writes, 0) << "a read wrote to the store";
        // A value that could not be read must stay as it was. Replacing it with the default would
        // destroy what another member may understand, such as the text under the shared
        // presentation mode key.
        EXPECT_EQ(store.values, (QVariantMap{{QString::fromLatin1(c.key), c.stored}}));
    }
}

// An integer reads as what was stored wherever the key's kind holds it, negative values and the
// kind's extremes included, and as the key's default wherever it does not.
TEST(SettingsStorage, IntegerKindsReadBackWhatWasStored)
{
    using Int = std::numeric_limits<int>;
    using Int64 = std::numeric_limits<qint64>;
    // A missing expectation means that the kind cannot hold the stored integer, so the key's
    // default is due.
    struct Case
    {
        qlonglong stored;
        std::optional<int> asInt;
        std::optional<qint64> asInt64;
        std::optional<short> asShort;
        std::optional<unsigned> asUnsigned;
    };
    // The values lie on the edges of the kinds. -32768 is the smallest short and -32769 is one
    // below it. 65535 fits an unsigned but not a short, where keeping the low 16 bits would give
    // -1. The largest unsigned, 4294967295, would likewise turn into -1 as an int.
    const Case cases[] = {
        {-1, -1, -1, -1, std::nullopt},
        {-32768, -32768, -32768, -32768, std::nullopt},
        {-32769, -32769, -32769, std::nullopt, std::nullopt},
        {Int::min(), Int::min(), Int::min(), std::nullopt, std::nullopt},
        {Int64::min(), std::nullopt, Int64::min(), std::nullopt, std::nullopt},
        {Int64::max(), std::nullopt, Int64::max(), std::nullopt, std::nullopt},
        {65535, 65535, 65535, std::nullopt, 65535u},
        {qlonglong(std::numeric_limits<unsigned>::max()), std::nullopt, qlonglong(std::numeric_limits<unsigned>::max()), std::nullopt,
         std::numeric_limits<unsigned>::max()},
    };
    // Reads the stored integer under the key, then writes what the kind holds and reads it again.
    const auto expectReading = [](MemoryStore &store, auto path, const auto &expected) {
        const auto key = resolveKeyPath(path);
        EXPECT_EQ(store.value(path), expected.value_or(key.defaultValue())) << key.key().toStdString();
        // Only a value that the kind holds can be written back, so the second half is left out
        // where the default was expected.
        if (expected) {
            store.set(*expected, path);
            EXPECT_EQ(store.value(path), *expected) << key.key().toStdString();
        }
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        MemoryStore store;
        // The same integer goes under all four keys, so the answers differ only by the kind of the
        // key. Each call below writes to its own key and leaves the others' stored values alone.
        for (const char *key : {"RetryCount", "Offset", "Level", "Count"})
            store.values.insert(QString::fromLatin1(key), c.stored);
        expectReading(store, &ExtendedKeys::retryCount, c.asInt);
        expectReading(store, &ExtendedKeys::offset, c.asInt64);
        expectReading(store, &ExtendedKeys::level, c.asShort);
        expectReading(store, &ExtendedKeys::count, c.asUnsigned);
    }
}

TEST(SettingsStorage, WritesStoreTheStoredForm)
{
    MemoryStore store;
    store.set(WidgetColorScheme::light, &Keys::widgetColorScheme);
    store.set(SuggestionPresentationMode::line, &Keys::suggestionPresentationMode);
    store.set(QStringList{QStringLiteral("a")}, &Keys::suggestionFeatureEnabledProjectList);
    store.set(StorableColor{0.1, 0.2, 0.3, 0.4}, &Keys::codeBackgroundColorLight);
    store.set(1400.5, &Keys::preferWidgetToStayInsideEditorWhenWidthGreaterThan);
    store.set(QUrl(QStringLiteral("https://example.org/ä")), &ExtendedKeys::homePage);
    store.set(7, &ExtendedKeys::retryCount);

    // A reference to the live map, not a copy, so the checks further down also see the writes that
    // follow.
    const QVariantMap &v = store.values;
    // Enumerations are stored by raw value: this one as an integer, the next as a word.
    EXPECT_EQ(v.value("WidgetColorScheme"), QVariant(qlonglong(1)));
    EXPECT_EQ(v.value("SuggestionPresentationMode"), QVariant(QStringLiteral("line")));
    EXPECT_EQ(v.value("SuggestionFeatureEnabledProjectList"), QVariant(QStringLiteral(R"(["a"])")));
    // Both sides are parsed before they are compared, so the order of the members and the spacing
    // of the text do not matter.
    EXPECT_EQ(nlohmann::json::parse(v.value("CodeBackgroundColorLight").toString().toStdString()),
              nlohmann::json::parse(R"({"red": 0.1, "green": 0.2, "blue": 0.3, "alpha": 0.4})"));
    EXPECT_EQ(v.value("PreferWidgetToStayInsideEditorWhenWidthGreaterThan"), QVariant(1400.5));
    // An address is stored in its encoded form: ä is the bytes C3 A4 in UTF-8 and becomes %C3%A4.
    // Reading it back below gives an address equal to the unencoded one.
    EXPECT_EQ(v.value("HomePage"), QVariant(QStringLiteral("https://example.org/%C3%A4")));
    // The type is checked by itself because QVariant treats an int 7 and a long long 7 as equal.
    // Integers are stored as long long even when the key's kind is int.
    EXPECT_EQ(v.value("RetryCount").typeId(), QMetaType::LongLong);

    EXPECT_EQ(store.value(&Keys::suggestionFeatureEnabledProjectList), QStringList{QStringLiteral("a")});
    EXPECT_EQ(store.value(&Keys::codeBackgroundColorLight), (StorableColor{0.1, 0.2, 0.3, 0.4}));
    EXPECT_EQ(store.value(&ExtendedKeys::homePage), QUrl(QStringLiteral("https://example.org/ä")));
    EXPECT_EQ(store.value(&ExtendedKeys::retryCount), 7);

    // Absent is stored as the JSON null of the box, which reads back as absent.
    store.set(std::nullopt, &Keys::codeBackgroundColorLight);
    // The key stays in the store here, unlike the plain optional below, whose key disappears.
    EXPECT_EQ(v.value("CodeBackgroundColorLight"), QVariant(QStringLiteral("null")));
    EXPECT_EQ(store.value(&Keys::codeBackgroundColorLight), std::nullopt);

    // An absent optional of a plain kind removes the key.
    store.set(QStringLiteral("nick"), &ExtendedKeys::nickname);
    // Shows that there is something to remove before the absent value is written.
    EXPECT_EQ(store.value(&ExtendedKeys::nickname), QStringLiteral("nick"));
    store.set(std::nullopt, &ExtendedKeys::nickname);
    EXPECT_FALSE(v.contains("Nickname"));
}

TEST(SettingsStorage, FontsAndCommandsRoundTrip)
{
    MemoryStore store;
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Fourteen points and italic differ from the default of this key, so a read that failed and
    // fell back to the default would not pass for a round trip.
    font.setPointSizeF(14);
    font.setItalic(true);
    store.set(StorableFont{font}, &Keys::codeFontLight);
    EXPECT_EQ(store.value(&Keys::codeFontLight), StorableFont{font});

    QList<CustomCommand> commands = CustomCommand::builtInCommands();
    // Adds what the built-in commands lack: no identifier, another kind of feature, and an absent
    // value inside that feature. These have to survive the round trip as absent, not as empty
    // texts.
    commands.append({std::nullopt, QStringLiteral("Mine"), CustomCommand::SingleRoundDialog{QStringLiteral("s"), false, std::nullopt, true}});
    store.set(commands, &Keys::customCommands);
    // The whole list is one text, not a property-list array; an array under a list setting reads
    // as the default.
    EXPECT_EQ(store.values.value("CustomCommands").typeId(), QMetaType::QString);
    EXPECT_EQ(store.value(&Keys::customCommands), commands);
}

TEST(SettingsStorage, SeedingWritesOnlyWhereNothingIsStored)
{
    MemoryStore store;
    // Text under a Boolean key reads as the default, yet it counts as stored. Seeding asks whether
    // the key holds anything, not whether the value can be read.
    store.values.insert(QStringLiteral("HideCircularWidget"), QStringLiteral("text"));
    store.storeDefaultIfMissing(&Keys::hideCircularWidget);
    store.storeIfMissing(true, &Keys::hideCircularWidget);
    EXPECT_EQ(store.values.value("HideCircularWidget"), QVariant(QStringLiteral("text")));
    // Checked before the calls below, which do write. An unchanged value alone would not rule out
    // that the same object was written again.
    EXPECT_EQ(store.writes, 0);

    store.storeDefaultIfMissing(&Keys::acceptSuggestionWithTab);
    EXPECT_EQ(store.values.value("AcceptSuggestionWithTab"), QVariant(true));
    store.storeIfMissing(QStringLiteral("prefix"), &Keys::enterpriseHostPrefix);
    EXPECT_EQ(store.values.value("EnterpriseHostPrefix"), QVariant(QStringLiteral("prefix")));

    // No value given means that the key's default is seeded: dark, whose raw value is 2.
    store.storeIfMissing(std::nullopt, &Keys::widgetColorScheme);
    EXPECT_EQ(store.values.value("WidgetColorScheme"), QVariant(qlonglong(2)));
    store.storeIfMissing(SuggestionPresentationMode::line, &Keys::suggestionPresentationMode);
    EXPECT_EQ(store.values.value("SuggestionPresentationMode"), QVariant(QStringLiteral("line")));
    // This member shares its key text with the one seeded just above, so the key is no longer
    // missing. Writing the integer would replace the text, and suggestionPresentationMode would
    // then read as its default.
    store.storeIfMissing(PresentationMode::floatingWidget, &Keys::presentationMode);
    EXPECT_EQ(store.values.value("SuggestionPresentationMode"), QVariant(QStringLiteral("line")));
}
