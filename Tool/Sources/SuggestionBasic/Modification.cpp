/*
 * Edits a list of lines by deletions and insertions, and converts each such change to and from
 * JSON. A change is a variant holding one of the two cases; apply and to_json test for an
 * insertion first and take what is left as a deletion. from_json builds its result through the
 * same factories as other callers, so the order of a deletion's bounds holds there too.
 */
#include "Modification.h"

#include "JsonInteger.h"

#include <Utils/JsonSupport.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

Modification Modification::deleted(qint64 lowest, qint64 highest)
{
    if (lowest > highest)
        throw std::invalid_argument("a deleted range needs lowest <= highest");
    return Modification(Deleted{lowest, highest});
}

Modification Modification::inserted(qint64 index, QStringList lines)
{
    return Modification(Inserted{index, std::move(lines)});
}

void Modification::apply(QStringList &lines, const QList<Modification> &modifications)
{
    // Indexes refer to the list as the earlier changes left it: deleting [0, 0] and then [1, 1]
    // from a, b, c removes a and c.
    for (const Modification &modification : modifications) {
        if (const auto *insertion = std::get_if<Inserted>(&modification.change_)) {
            const qsizetype position = std::clamp<qint64>(insertion->index, 0, lines.size());
            // One gap for all the new lines: the lines after it move once, not once per new line.
            lines.insert(position, insertion->lines.size(), QString());
            std::copy(insertion->lines.cbegin(), insertion->lines.cend(), lines.begin() + position);
            continue;
        }
        const auto &deletion = std::get<Deleted>(modification.change_);
        const qint64 count = lines.size();
        // The half-open span [lowest, highest + 1) clamped into [0, count]; highest + 1 is only
        // formed below count, so the largest index cannot overflow.
        const qint64 begin = std::clamp<qint64>(deletion.lowest, 0, count);
        // With 5 lines, [3, 9] gives begin 3 and end 5 and removes two lines; [-4, -2] gives 0 and
        // 0 and removes none.
        const qint64 end = deletion.highest >= count ? count : std::max<qint64>(deletion.highest + 1, 0);
        if (begin < end)
            lines.remove(begin, end - begin);
    }
}

QStringList Modification::applying(QStringList lines, const QList<Modification> &modifications)
{
    // The list was taken by value, so the caller's own stays as it was.
    apply(lines, modifications);
    return lines;
}

namespace {

constexpr const char *deletedKey = "deleted";
constexpr const char *insertedKey = "inserted";

} // namespace

void nlohmann::adl_serializer<Modification>::to_json(json &value, const Modification &modification)
{
    if (const auto *insertion = std::get_if<Modification::Inserted>(&modification.change())) {
        value = {{insertedKey, {{"_0", insertion->index}, {"_1", insertion->lines}}}};
        return;
    }
    const auto &deletion = std::get<Modification::Deleted>(modification.change());
    value = {{deletedKey, {{"_0", nlohmann::json::array({deletion.lowest, deletion.highest})}}}};
}

Modification nlohmann::adl_serializer<Modification>::from_json(const json &value)
{
    const bool hasDeleted = value.contains(deletedKey);
    const bool hasInserted = value.contains(insertedKey);
    // Equal means both keys or neither. contains is false for a value that is not an object, so an
    // array or a number also ends here.
    if (hasDeleted == hasInserted)
        throw json::type_error::create(302, "Invalid number of keys found, expected one.", &value);

    if (hasInserted) {
        const auto &values = value.at(insertedKey);
        return Modification::inserted(readJsonInteger(values.at("_0")), values.at("_1").get<QStringList>());
    }
    const auto &range = value.at(deletedKey).at("_0");
    if (!range.is_array())
        throw json::type_error::create(302, std::string("type must be array, but is ") + range.type_name(), &range);
    // at throws when the array has fewer than two elements; further ones are ignored.
    const qint64 lowest = readJsonInteger(range.at(0));
    const qint64 highest = readJsonInteger(range.at(1));
    // Checked before deleted is called, so that bad JSON is reported as a JSON exception and not
    // as std::invalid_argument.
    if (lowest > highest)
        throw json::other_error::create(501, "Cannot make a closed range whose lower bound is above its upper bound", &range);
    return Modification::deleted(lowest, highest);
}
