#pragma once

#include "JournalCore/Ask/AskDateRange.h"
#include "JournalCore/Entries/CalendarContext.h"

#include <optional>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

namespace jg {

// The first date phrase of a question, in English or Indonesian ("last
// week", "bulan lalu", "in march", "7 hari terakhir"), read from the
// question's folded words. Pure functions, safe on any thread.
namespace AskDates {

struct Parsed {
    // None when the question names no period.
    std::optional<AskDateRange> range;
    // The folded words without the phrase's words, joined by single spaces.
    QString remainder;

    bool operator==(const Parsed&) const = default;
};

// A phrase found at one position of the words.
struct Match {
    AskDateRange range;
    // How many words from that position the phrase takes.
    qsizetype taken = 0;

    bool operator==(const Match&) const = default;
};

// The range of the first position where a phrase starts, and the question
// without that phrase.
Parsed parse(const QString& question, const QDateTime& now, const CalendarContext& calendar);

// The phrase starting at word `at`, if any. Days, months and years are those
// of the calendar's zone; weeks are ISO weeks whatever the calendar's first
// weekday.
std::optional<Match> match(const QStringList& words, qsizetype at, const QDateTime& now,
                           const CalendarContext& calendar);

// "january" to "december".
const QStringList& englishMonths();
// "januari" to "desember".
const QStringList& indonesianMonths();
// Short names of both languages with their month numbers ("sept" 9, "agt" 8).
const QHash<QString, int>& shortMonths();

} // namespace AskDates

} // namespace jg
