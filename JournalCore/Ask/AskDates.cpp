/*
 * Finds the first period a question names, in English or Indonesian, and turns it into a UTC
 * interval with an English label. The question is split into words, and the rules are tried at
 * each position from the left until one fits. The words of that phrase are cut out, and the rest
 * is returned beside the range. Days, months and years are worked out in the caller's calendar and
 * converted to UTC at the end, with the end excluded. Apart from constant word tables, nothing is
 * kept between calls.
 */
#include "JournalCore/Ask/AskDates.h"

#include "JournalCore/Ask/AskTerms.h"
#include "JournalCore/Reflections/ReflectionWeek.h"

#include <array>
#include <initializer_list>
#include <limits>

namespace jg {

namespace {

// What a two-word phrase stands for, whichever language it was written in; periodInterval turns it
// into dates relative to now.
enum class Period {
    previousWeek,
    currentWeek,
    previousMonth,
    currentMonth,
    previousYear,
    currentYear,
    today
};

// A phrase of two fixed words.
struct PairRule {
    QStringList first;
    QStringList second;
    Period period;
    // Decoded with fromLatin1 in match(), so the text has to stay within Latin-1.
    const char* label;
};

// Tried in this order; the first that fits answers.
const std::array<PairRule, 13>& pairRules()
{
    // The array size has to follow the rows: too many do not compile, while too few leave rules
    // with empty word lists, which fit nothing.
    static const std::array<PairRule, 13> rules{{
        {{"last", "previous"}, {"week"}, Period::previousWeek, "last week"},
        {{"minggu", "pekan"}, {"lalu", "kemarin"}, Period::previousWeek, "last week"},
        {{"this"}, {"week"}, Period::currentWeek, "this week"},
        {{"minggu", "pekan"}, {"ini"}, Period::currentWeek, "this week"},
        {{"last", "previous"}, {"month"}, Period::previousMonth, "last month"},
        {{"bulan"}, {"lalu", "kemarin"}, Period::previousMonth, "last month"},
        {{"this"}, {"month"}, Period::currentMonth, "this month"},
        {{"bulan"}, {"ini"}, Period::currentMonth, "this month"},
        {{"last"}, {"year"}, Period::previousYear, "last year"},
        {{"tahun"}, {"lalu", "kemarin"}, Period::previousYear, "last year"},
        {{"this"}, {"year"}, Period::currentYear, "this year"},
        {{"tahun"}, {"ini"}, Period::currentYear, "this year"},
        {{"hari"}, {"ini"}, Period::today, "today"},
    }};
    return rules;
}

// The comparison is exact, case included. The empty word windowAt() gives past either end equals
// none of the options used here.
bool isOneOf(const QString& word, std::initializer_list<const char16_t*> options)
{
    for (const char16_t* option : options) {
        if (word == QStringView(option)) {
            return true;
        }
    }
    return false;
}

// Only ASCII digits, and only what fits 64 bits: digits of other scripts and
// huge numbers are words, not numbers.
std::optional<qint64> number(const QString& word)
{
    // Without this check the empty word past the end of the question would read as 0.
    if (word.isEmpty()) {
        return std::nullopt;
    }
    qint64 value = 0;
    for (const QChar character : word) {
        if (character < u'0' || character > u'9') {
            return std::nullopt;
        }
        const int digit = character.unicode() - u'0';
        // Tested before multiplying, because signed overflow is undefined. With 922337203685477580
        // read so far, a next digit of 7 gives exactly the 64-bit maximum and passes; an 8 is
        // refused.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

// The words around a position; empty past either end.
struct Window {
    QString before;
    QString w0;
    QString w1;
    QString w2;
    bool isFirst = false;
    bool isLast = false;
};

Window windowAt(const QStringList& words, qsizetype at)
{
    const auto word = [&](qsizetype index) {
        return index >= 0 && index < words.size() ? words[index] : QString();
    };
    return {word(at - 1), word(at), word(at + 1), word(at + 2), at == 0, at == words.size() - 1};
}

std::optional<DateInterval> validInterval(const QDateTime& start, const QDateTime& end)
{
    if (!start.isValid() || !end.isValid()) {
        return std::nullopt;
    }
    return DateInterval{start.toUTC(), end.toUTC()};
}

// Whole days from the start of `first`: each day ends where the next one
// starts, so a day whose midnight is skipped is still one whole day.
std::optional<DateInterval> daysFrom(const QDate& first, qint64 days, const CalendarContext& calendar)
{
    if (!first.isValid()) {
        return std::nullopt;
    }
    return validInterval(calendar.startOfDay(first), calendar.startOfDay(first.addDays(days)));
}

std::optional<DateInterval> daysUpToToday(qint64 days, const QDate& today, const CalendarContext& calendar)
{
    // Today is one of the days: 7 days on 10 March start on 4 March and end where 11 March begins.
    const QDate first = today.addDays(-(days - 1));
    // If stepping back leaves the range of valid dates, the span starts today instead. An invalid
    // today makes daysFrom() return nothing.
    return daysFrom(first.isValid() ? first : today, days, calendar);
}

std::optional<DateInterval> monthOf(int year, int month, const CalendarContext& calendar)
{
    const QDate first(year, month, 1);
    if (!first.isValid()) {
        return std::nullopt;
    }
    // Counting from the first of the month, addMonths has no day to shorten, and December runs on
    // to 1 January of the next year.
    return validInterval(calendar.startOfDay(first), calendar.startOfDay(first.addMonths(1)));
}

std::optional<DateInterval> yearOf(int year, const CalendarContext& calendar)
{
    const QDate first(year, 1, 1);
    if (!first.isValid()) {
        return std::nullopt;
    }
    return validInterval(calendar.startOfDay(first), calendar.startOfDay(first.addYears(1)));
}

std::optional<DateInterval> periodInterval(Period period, const QDateTime& now,
                                           const CalendarContext& calendar)
{
    const QDate today = calendar.date(now);
    if (!today.isValid()) {
        return std::nullopt;
    }
    switch (period) {
    case Period::currentWeek:
        return ReflectionWeek::interval(now, calendar);
    case Period::previousWeek: {
        // The offset below is six and a half days back from the start of this week: from Monday 11
        // March 00:00 it reaches Monday 4 March at noon, and an hour's clock change still leaves
        // it on that day.
        const std::optional<DateInterval> current = ReflectionWeek::interval(now, calendar);
        if (!current) {
            return std::nullopt;
        }
        // Noon of a day of the week before, clear of any daylight-saving hour.
        return ReflectionWeek::interval(current->start.addSecs(-7 * 86'400 + 43'200), calendar);
    }
    case Period::currentMonth:
        return monthOf(today.year(), today.month(), calendar);
    case Period::previousMonth: {
        // addMonths shortens the day where it must, so 31 March gives the last day of February;
        // only its year and month are used. January steps back to December of the year before.
        const QDate monthAgo = today.addMonths(-1);
        return monthAgo.isValid() ? monthOf(monthAgo.year(), monthAgo.month(), calendar) : std::nullopt;
    }
    case Period::currentYear:
        return yearOf(today.year(), calendar);
    case Period::previousYear:
        return yearOf(today.year() - 1, calendar);
    case Period::today:
        return daysFrom(today, 1, calendar);
    }
    return std::nullopt;
}

// `taken` is the number of words the phrase covers from its position, which parse() removes. A
// phrase whose dates cannot be worked out is no match.
std::optional<AskDates::Match> matched(const std::optional<DateInterval>& interval, const QString& label,
                                       qsizetype taken)
{
    if (!interval) {
        return std::nullopt;
    }
    return AskDates::Match{{*interval, label}, taken};
}

std::optional<AskDates::Match> pastDays(qint64 days, const QDateTime& now, const CalendarContext& calendar)
{
    // Both callers match three words: "last 5 days" and "5 hari terakhir".
    return matched(daysUpToToday(days, calendar.date(now), calendar),
                   QStringLiteral("the past %1 days").arg(days), 3);
}

// Both limits count. A number outside them, as in "last 400 days", lets match() go on to its later
// rules.
bool isDayCount(const std::optional<qint64>& value)
{
    return value && *value >= 1 && *value <= 366;
}

// Callers convert to int only after this test, so the conversion loses nothing.
bool isYear(const std::optional<qint64>& value)
{
    return value && *value >= 1900 && *value <= 2200;
}

// The month a word names, 1 to 12, when its neighbours make it a month: "may"
// and "march" are ordinary English words, and short names are common words
// of their own ("jan", "des", "mar").
std::optional<int> monthNamed(const Window& window)
{
    const std::optional<qint64> next = number(window.w1);
    // This only helps decide whether the word is a month; namedMonth() reads the year itself, with
    // isYear().
    const bool yearFollows = next && *next > 1900;
    const qsizetype english = AskDates::englishMonths().indexOf(window.w0);
    if (english >= 0) {
        // "in may" and "may 2024" name the month; "may i" does not. The other English names,
        // except "march", need no such support.
        if (window.w0 == u"may" &&
            !(isOneOf(window.before, {u"in", u"during", u"since", u"of", u"bulan"}) || yearFollows)) {
            return std::nullopt;
        }
        // As the last word "march" also counts, as in "what happened last march"; "we march on"
        // has no support and is left alone.
        if (window.w0 == u"march" &&
            !(isOneOf(window.before, {u"in", u"during", u"since", u"of", u"early", u"late", u"mid"}) ||
              yearFollows || window.isLast)) {
            return std::nullopt;
        }
        return int(english) + 1;
    }
    const qsizetype indonesian = AskDates::indonesianMonths().indexOf(window.w0);
    if (indonesian >= 0) {
        return int(indonesian) + 1;
    }
    const auto shortName = AskDates::shortMonths().constFind(window.w0);
    // A short name needs a word before it as well as a hint: "in jan" counts, and so does "jan
    // 2024" after another word, but not as the question's opening.
    if (shortName != AskDates::shortMonths().constEnd() && !window.isFirst &&
        (isOneOf(window.before, {u"in", u"during", u"since", u"bulan"}) || yearFollows)) {
        return *shortName;
    }
    return std::nullopt;
}

std::optional<AskDates::Match> namedMonth(const Window& window, const QDateTime& now,
                                          const CalendarContext& calendar)
{
    const std::optional<int> month = monthNamed(window);
    if (!month) {
        return std::nullopt;
    }
    const QDate today = calendar.date(now);
    // Without a valid today the reference is January 2026, so a bare "march" then means March
    // 2025.
    const int currentYear = today.isValid() ? today.year() : 2026;
    const int currentMonth = today.isValid() ? today.month() : 1;
    // A month without a year is the latest one that has begun: in June 2024, "august" means August
    // 2023 and "june" means June 2024.
    int year = *month > currentMonth ? currentYear - 1 : currentYear;
    qsizetype taken = 1;
    if (const std::optional<qint64> next = number(window.w1); isYear(next)) {
        year = int(*next);
        taken = 2;
    }
    // The label is English whatever the question's language: "maret 2023" becomes "March 2023".
    // `name` is a copy, so the capital does not reach the shared list.
    QString name = AskDates::englishMonths()[*month - 1];
    name[0] = name[0].toUpper();
    return matched(monthOf(year, *month, calendar), name + u' ' + QString::number(year), taken);
}

std::optional<AskDates::Match> namedYear(const Window& window, const CalendarContext& calendar)
{
    const std::optional<qint64> year = number(window.w0);
    // A bare number is not enough: "in 2023" names a year, "2023 goals" does not. The word before
    // it only supports the match and stays in the text.
    if (!isYear(year) || window.isFirst || !isOneOf(window.before, {u"in", u"during", u"tahun", u"since"})) {
        return std::nullopt;
    }
    return matched(yearOf(int(*year), calendar), QString::number(*year), 1);
}

} // namespace

AskDates::Parsed AskDates::parse(const QString& question, const QDateTime& now,
                                 const CalendarContext& calendar)
{
    QStringList words = AskTerms::words(question);
    // Position decides before rule order: in "yesterday or last week" the answer is yesterday, and
    // "last week" stays in the remaining words.
    for (qsizetype at = 0; at < words.size(); ++at) {
        if (const std::optional<Match> found = match(words, at, now, calendar)) {
            words.remove(at, std::min(found->taken, words.size() - at));
            return {found->range, words.join(u' ')};
        }
    }
    return {std::nullopt, words.join(u' ')};
}

std::optional<AskDates::Match> AskDates::match(const QStringList& words, qsizetype at, const QDateTime& now,
                                               const CalendarContext& calendar)
{
    if (at < 0 || at >= words.size()) {
        return std::nullopt;
    }
    const Window window = windowAt(words, at);
    // Pairs come before single words, so "minggu kemarin" is last week and its second word is not
    // read as yesterday. A pair that fits ends the search here, even if its dates fail.
    for (const PairRule& rule : pairRules()) {
        if (rule.first.contains(window.w0) && rule.second.contains(window.w1)) {
            return matched(periodInterval(rule.period, now, calendar), QString::fromLatin1(rule.label), 2);
        }
    }
    const QDate today = calendar.date(now);
    // "past week" is the seven days up to today, while "last week" above is the calendar week
    // before this one.
    if (window.w0 == u"past" && window.w1 == u"week") {
        return matched(daysUpToToday(7, today, calendar), QStringLiteral("the past 7 days"), 2);
    }
    if (window.w0 == u"past" && window.w1 == u"month") {
        return matched(daysUpToToday(30, today, calendar), QStringLiteral("the past 30 days"), 2);
    }
    if (isOneOf(window.w0, {u"last", u"past"}) && isOneOf(window.w2, {u"days", u"day"})) {
        if (const std::optional<qint64> days = number(window.w1); isDayCount(days)) {
            return pastDays(*days, now, calendar);
        }
    }
    // Here the number leads, so the phrase is found at the number's position, not at "hari".
    if (window.w1 == u"hari" && window.w2 == u"terakhir") {
        if (const std::optional<qint64> days = number(window.w0); isDayCount(days)) {
            return pastDays(*days, now, calendar);
        }
    }
    if (isOneOf(window.w0, {u"today", u"tonight"})) {
        return matched(daysFrom(today, 1, calendar), QStringLiteral("today"), 1);
    }
    if (isOneOf(window.w0, {u"yesterday", u"kemarin"})) {
        const QDate yesterday = today.addDays(-1);
        return matched(daysFrom(yesterday.isValid() ? yesterday : today, 1, calendar),
                       QStringLiteral("yesterday"), 1);
    }
    // Months go before years, and a month takes the year after it: "march 2024" is one match of
    // two words.
    if (std::optional<Match> month = namedMonth(window, now, calendar)) {
        return month;
    }
    return namedYear(window, calendar);
}

const QStringList& AskDates::englishMonths()
{
    // The order carries the month number: monthNamed() adds 1 to the index, and namedMonth() takes
    // 1 off to find the label.
    static const QStringList months = {"january", "february", "march",     "april",   "may",      "june",
                                       "july",    "august",   "september", "october", "november", "december"};
    return months;
}

const QStringList& AskDates::indonesianMonths()
{
    static const QStringList months = {"januari", "februari", "maret",     "april",   "mei",      "juni",
                                       "juli",    "agustus",  "september", "oktober", "november", "desember"};
    return months;
}

const QHash<QString, int>& AskDates::shortMonths()
{
    // Month 5 has no entry: "may" and "mei" are already whole names in the two lists above.
    // Several spellings may share a number, as "agu" and "agt" do.
    static const QHash<QString, int> months = {
        {"jan", 1}, {"feb", 2}, {"mar", 3},  {"apr", 4},  {"jun", 6},  {"jul", 7},  {"aug", 8},  {"agu", 8},
        {"agt", 8}, {"sep", 9}, {"sept", 9}, {"oct", 10}, {"okt", 10}, {"nov", 11}, {"dec", 12}, {"des", 12},
    };
    return months;
}

} // namespace jg
