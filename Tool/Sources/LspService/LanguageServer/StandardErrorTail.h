#pragma once

#include <QByteArray>
#include <QString>

// What the log keeps of a child's standard error for one run: its last 64 KiB, so that an agent
// that writes without end costs neither memory nor a line of that size. The run's log text says
// how much was dropped before what it shows.
class StandardErrorTail
{
public:
    static constexpr qsizetype keptSize = 64 * 1024;

    void append(const QByteArray &bytes);

    // The run's text for the log, and the tail emptied for the next run: "(<n> earlier bytes
    // dropped)" first when anything was, then every line followed by a line feed (CR LF and CR end
    // lines too). The kept text starts at the beginning of a line, so no line is shown cut. A line
    // that is JSON and carries a credential is shown as its masked compact JSON; other lines are
    // shown as written.
    QString takeText();

private:
    QByteArray kept_;
    qint64 dropped_ = 0;
    bool cutInsideALine_ = false;
};
