#pragma once

#include <QString>
#include <QStringView>

// A text that several endings are appended to in turn, such as the start of a line before the
// cursor and each suggestion for it. What Graphemes tells of the text followed by an ending is
// found in time of the ending and the text from its last restart (Graphemes::lastRestart),
// mostly a few characters: what comes before is measured once.
class GraphemePrefix
{
public:
    // The text must outlive this.
    explicit GraphemePrefix(QStringView text = {});

    // The text followed by the ending, copied once.
    QString followedBy(QStringView ending) const;
    // Graphemes::count of the text followed by the ending.
    qint64 count(QStringView ending = {}) const;
    // Graphemes::isBlank of the text followed by the ending.
    bool isBlank(QStringView ending = {}) const;

private:
    QStringView text_;
    // The text before its last restart, which no ending changes.
    qint64 settledCount_ = 0;
    bool settledBlank_ = true;
    // The text from there on, measured again with each ending.
    QString unsettled_;
};
