#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QList>
#include <QStringList>

#include <variant>

// One change to a document's lines: delete a run of lines, or insert lines before an index.
// Indexes are zero-based and refer to the lines as they are when the change is applied.
class Modification
{
public:
    // The lowest and the highest index to delete, both included.
    struct Deleted
    {
        qint64 lowest = 0;
        qint64 highest = 0;
        friend bool operator==(const Deleted &, const Deleted &) = default;
    };
    struct Inserted
    {
        qint64 index = 0;
        QStringList lines;
        friend bool operator==(const Inserted &, const Inserted &) = default;
    };

    // Throws std::invalid_argument when lowest > highest.
    static Modification deleted(qint64 lowest, qint64 highest);
    static Modification inserted(qint64 index, QStringList lines);

    const std::variant<Deleted, Inserted> &change() const { return change_; }

    // Applies the changes in order, each to the result of the ones before. An insertion index
    // past the end appends and one below zero inserts first; a deletion is clamped into the
    // list, so a range wholly outside it removes nothing.
    static void apply(QStringList &lines, const QList<Modification> &modifications);
    static QStringList applying(QStringList lines, const QList<Modification> &modifications);

    friend bool operator==(const Modification &, const Modification &) = default;

private:
    explicit Modification(std::variant<Deleted, Inserted> change) : change_(std::move(change)) {}

    std::variant<Deleted, Inserted> change_;
};

// {"deleted": {"_0": [lowest, highest]}} and {"inserted": {"_0": index, "_1": [line, ...]}}.
template<>
struct nlohmann::adl_serializer<Modification>
{
    static void to_json(json &value, const Modification &modification);
    // An object holding neither or both case keys fails with a type error whose description is
    // "Invalid number of keys found, expected one."; other keys are ignored.
    static Modification from_json(const json &value);
};
