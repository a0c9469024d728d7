/*
 * Pins down how a list edit is written as JSON and how a sequence of edits changes a list of
 * strings. Decoding is strict about shape and reports the key path of the failure, whereas
 * applying is lenient: indexes outside the list are clamped instead of rejected. The edits run one
 * after another on the changing list, so their order matters. The tests start from one constant
 * list of three strings and compare whole results.
 */
#include <SuggestionBasic/Modification.h>

#include <Support/QtPrinters.h>

#include <Utils/JsonUtils.h>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <limits>

namespace {

const QStringList abc{"A", "B", "C"};

} // namespace

TEST(Modification, JsonForms)
{
    const Modification deletion = Modification::deleted(1, 2);
    const Modification insertion = Modification::inserted(0, {"a"});
    EXPECT_EQ(nlohmann::json(deletion).dump(), R"({"deleted":{"_0":[1,2]}})");
    EXPECT_EQ(nlohmann::json(insertion).dump(), R"({"inserted":{"_0":0,"_1":["a"]}})");

    // Decoding is followed by applying, so the test also shows that the bounds mean what they
    // should: [1,2] includes both ends and removes "B" and "C", leaving "A".
    const auto decodedDeletion = nlohmann::json::parse(R"({"deleted": {"_0": [1, 2]}})").get<Modification>();
    EXPECT_EQ(decodedDeletion, deletion);
    EXPECT_EQ(Modification::applying(abc, {decodedDeletion}), QStringList({"A"}));
    const auto decodedInsertion = nlohmann::json::parse(R"({"inserted": {"_0": 0, "_1": ["a"]}})").get<Modification>();
    EXPECT_EQ(decodedInsertion, insertion);
    EXPECT_EQ(Modification::applying(abc, {decodedInsertion}), QStringList({"a", "A", "B", "C"}));

    // An unknown key beside the known one is ignored, so the count of keys in the error table
    // below concerns "deleted" and "inserted" only.
    EXPECT_EQ(nlohmann::json::parse(R"({"deleted": {"_0": [0, 0]}, "note": 1})").get<Modification>(), Modification::deleted(0, 0));
    EXPECT_EQ(JsonUtils::jsonToObject<QList<Modification>>(R"([{"inserted":{"_0":2,"_1":[]}}])"),
              QList<Modification>{Modification::inserted(2, {})});
}

TEST(Modification, DecodingErrors)
{
    struct Case
    {
        const char *json;
        const char *description;
    };
    // The first two rows have none and both of the known keys, and either count is refused. In the
    // other rows the path goes down to the deepest element reached, so the second bound 2.5 is
    // reported at /deleted/_0/1.
    const Case cases[] = {
        {"{}", "type error 302: Invalid number of keys found, expected one."},
        {R"({"deleted": {"_0": [0, 1]}, "inserted": {"_0": 0, "_1": []}})", "type error 302: Invalid number of keys found, expected one."},
        {R"({"deleted": {"_0": [2, 1]}})", "other error 501, key path /deleted/_0: Cannot make a closed range whose lower bound is above its upper bound"},
        {R"({"deleted": {"_0": [1]}})", "out of range 401, key path /deleted/_0: array index 1 is out of range"},
        {R"({"deleted": {"_0": [1, 2.5]}})", "type error 302, key path /deleted/_0/1: type must be an integer, but is number"},
        {R"({"deleted": {}})", "out of range 403, key path /deleted: key '_0' not found"},
        {R"({"inserted": {"_0": 1}})", "out of range 403, key path /inserted: key '_1' not found"},
        {R"({"inserted": {"_0": 1, "_1": [2]}})", "type error 302, key path /inserted/_1/0: type must be string, but is number"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        // Only the JSON library's exceptions are caught. A reversed range must therefore surface
        // here as one of them; the std::invalid_argument that Modification::deleted throws would
        // escape and fail the test.
        try {
            nlohmann::json::parse(c.json).get<Modification>();
            ADD_FAILURE() << "decoded";
        } catch (const nlohmann::json::exception &error) {
            EXPECT_EQ(JsonUtils::describe(error), c.description);
        }
    }
}

TEST(Modification, ApplyClampsIntoTheList)
{
    struct Case
    {
        const char *name;
        QList<Modification> modifications;
        QStringList result;
    };
    // Adding one to this upper bound to get an exclusive end would overflow, so the row that uses
    // it passes only when the bound is brought into the list first.
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    // A deletion keeps just the part of its range that lies in the list: (-3, 0) shrinks to index
    // 0 and removes "A", and (1, 9) shrinks to 1 to 2. In the last row the insertion first makes
    // X, A, B, C, so index 1 then means "A" and not "B".
    const Case cases[] = {
        {"insert past the end appends", {Modification::inserted(10, {"X", "Y"})}, {"A", "B", "C", "X", "Y"}},
        {"insert in the middle keeps order", {Modification::inserted(1, {"X", "Y"})}, {"A", "X", "Y", "B", "C"}},
        {"insert below zero goes first", {Modification::inserted(-2, {"X"})}, {"X", "A", "B", "C"}},
        {"insert several first keeps order", {Modification::inserted(0, {"X", "Y", "Z"})}, {"X", "Y", "Z", "A", "B", "C"}},
        {"insert nothing", {Modification::inserted(1, {})}, abc},
        {"delete wholly past the end", {Modification::deleted(5, 7)}, abc},
        {"delete wholly below zero", {Modification::deleted(-3, -1)}, abc},
        {"delete reaching into the list", {Modification::deleted(-3, 0)}, {"B", "C"}},
        {"delete running past the end", {Modification::deleted(1, 9)}, {"A"}},
        {"delete to the largest index", {Modification::deleted(2, largest)}, {"A", "B"}},
        {"in order", {Modification::deleted(0, 0), Modification::inserted(0, {"X"})}, {"X", "B", "C"}},
        {"later indexes see earlier changes", {Modification::inserted(0, {"X"}), Modification::deleted(1, 1)}, {"X", "B", "C"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList lines = abc;
        EXPECT_EQ(Modification::applying(lines, c.modifications), c.result);
        // Modification::applying works on a copy; the same list then goes to Modification::apply,
        // which changes it in place and must reach the same result.
        EXPECT_EQ(lines, abc);
        Modification::apply(lines, c.modifications);
        EXPECT_EQ(lines, c.result);
    }
    QStringList empty;
    Modification::apply(empty, {Modification::deleted(0, 3)});
    EXPECT_TRUE(empty.isEmpty());
    Modification::apply(empty, {Modification::inserted(0, {"X", "Y"})});
    EXPECT_EQ(empty, QStringList({"X", "Y"}));
}

TEST(Modification, DeletedNeedsAnOrderedRange)
{
    EXPECT_THROW(Modification::deleted(2, 1), std::invalid_argument);
    EXPECT_NE(Modification::deleted(1, 2), Modification::deleted(1, 3));
    EXPECT_NE(Modification::inserted(1, {"a"}), Modification::inserted(1, {"a", "b"}));
}
