/*
 * Reads a typed phrase as calendar days or months. `parse` folds and splits the text with `words`,
 * then tries relative phrases, a hyphenated date, a weekday, a day with a month and finally a
 * month, stopping at the first form that gives a reading. The forms share the number and name
 * readers, and a name's position in its table becomes its month or weekday number. Apart from the
 * two constant tables nothing is kept between calls, so a result depends on the query, the given
 * time and the calendar.
 */
#include "JournalGlimm/CommandPalette/PaletteDates.h"

#include "JournalCore/Search/EntrySearch.h"

#include <algorithm>
#include <QLocale>

namespace jg::PaletteDates {

namespace {

// A hyphen is not a separator, so "2026-10-12" stays one word and can reach `iso` whole.
bool isSeparator(QChar character)
{
    return character.isSpace() || character == u',' || character == u'/';
}

bool isApostrophe(QChar character)
{
    return character == u'\'' || character == u'\u2019' || character == u'`';
}

// A whole number of ASCII digits only: QLocale::c() alone would accept a
// sign and surrounding blanks, and the user's locale other digits.
std::optional<int> asciiNumber(QStringView digits)
{
    // The empty check has to be explicit, because `all_of` is true for an empty range.
    if (digits.isEmpty() ||
        !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        return std::nullopt;
    }
    bool ok = false;
    const int number = QLocale::c().toInt(digits, &ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

// A month or day number: one or two ASCII digits.
std::optional<int> shortNumber(QStringView digits)
{
    // The length limit refuses "007", but "0" and "99" pass, so callers check the range
    // themselves.
    return digits.size() <= 2 ? asciiNumber(digits) : std::nullopt;
}

struct RelativePhrase {
    const char* phrase;
    int offset;
};

constexpr RelativePhrase relativePhrases[] = {
    {"today", 0},
    {"hari ini", 0},
    {"yesterday", -1},
    {"kemarin", -1},
};

// "last friday", "jumat lalu": the weekday before today.
bool isSkipWord(const QString& word)
{
    return word == u"last" || word == u"lalu";
}

// The month is checked first, since its length is asked of its first day. For April, 30 passes and
// 31 fails.
bool isValidDay(int year, int month, int day, const CalendarContext& calendar)
{
    const QDateTime first = calendar.firstOfMonth(year, month);
    return first.isValid() && day >= 1 && day <= calendar.daysInMonth(first);
}

QList<Match> relativeDays(const QString& phrase, const QDateTime& today, const CalendarContext& calendar)
{
    QList<Match> found;
    // The loop goes on after a hit, because one prefix may begin several phrases. A complete
    // phrase is a strong reading; a beginning of three or more characters, such as "kem" for
    // yesterday, is a weak one.
    for (const RelativePhrase& relative : relativePhrases) {
        const QString tablePhrase = QLatin1String(relative.phrase);
        const QDateTime day = calendar.startOfDay(calendar.addingDays(today, relative.offset));
        if (!day.isValid()) {
            continue;
        }
        if (phrase == tablePhrase) {
            found.append(Match::day(day, true));
        } else if (phrase.size() >= 3 && tablePhrase.startsWith(phrase)) {
            found.append(Match::day(day, false));
        }
    }
    return found;
}

// The latest day on or before today with the named weekday; with a skip
// word the search starts a day earlier, so "last friday" typed on a Friday
// is the Friday a week before.
std::optional<Match> weekday(const QStringList& words, const QDateTime& today,
                             const CalendarContext& calendar)
{
    QStringList rest = words;
    // Skip words are dropped wherever they stand, which covers both "last friday" and "jumat
    // lalu". Exactly one word must remain, so "last" alone gives no reading.
    const qsizetype skipped = rest.removeIf(isSkipWord);
    if (rest.size() != 1) {
        return std::nullopt;
    }
    const std::optional<NameHit> hit = name(rest.first(), weekdays());
    if (!hit) {
        return std::nullopt;
    }
    const int firstStep = skipped > 0 ? 1 : 0;
    // Seven consecutive days contain each weekday once. On a Friday, "friday" matches at step 0,
    // while "last friday" tries steps 1 to 7 and matches at 7; "last thursday" matches at step 1,
    // which is yesterday.
    for (int step = firstStep; step < firstStep + 7; ++step) {
        const QDateTime day = calendar.startOfDay(calendar.addingDays(today, -step));
        if (day.isValid() && calendar.weekday(day) == hit->number) {
            // `words` still includes the skip word, so its presence lifts an abbreviation to
            // strong: "fri" is weak, "last fri" strong, and "last frid" weak because it is a mere
            // prefix.
            const bool strong =
                hit->match == NameMatch::full || (words.size() > 1 && hit->match != NameMatch::prefix);
            return Match::day(day, strong);
        }
    }
    return std::nullopt;
}

// The years a date without one may lie in: this year, else the year before.
QList<int> candidateYears(std::optional<int> given, const QDateTime& today, const CalendarContext& calendar)
{
    if (given) {
        return {*given};
    }
    const int thisYear = calendar.date(today).year();
    // This year comes first, so callers that stop at the first acceptable date get the most recent
    // one.
    return {thisYear, thisYear - 1};
}

std::optional<Match> dayOfMonth(const QStringList& given, const QDateTime& today,
                                const CalendarContext& calendar)
{
    QStringList words = given;
    // "Selasa, 20 Oktober" is read as "20 oktober": the weekday is not checked.
    if (words.size() >= 3 && name(words.first(), weekdays())) {
        words.removeFirst();
    }
    std::optional<int> givenYear;
    if (words.size() == 3) {
        givenYear = year(words[2]);
        if (!givenYear) {
            return std::nullopt;
        }
    } else if (words.size() != 2) {
        return std::nullopt;
    }
    std::optional<int> day = dayNumber(words[0]);
    std::optional<NameHit> month = name(words[1], months());
    // When day-then-month fails, both words are read again the other way round, as "oct 12th"
    // needs; nothing from the first attempt is kept.
    if (!day || !month) {
        month = name(words[0], months());
        day = dayNumber(words[1]);
    }
    if (!day || !month) {
        return std::nullopt;
    }
    // With today at 10 March 2026, "12 oct" skips 12 October 2026 as later than today and gives 12
    // October 2025. "29 feb" gives nothing then, because neither 2026 nor 2025 has that day.
    for (const int candidate : candidateYears(givenYear, today, calendar)) {
        if (!isValidDay(candidate, month->number, *day, calendar)) {
            continue;
        }
        const QDateTime start = calendar.startOfDay(QDate(candidate, month->number, *day));
        if (start.isValid() && (givenYear || start <= today)) {
            return Match::day(start, month->match != NameMatch::prefix);
        }
    }
    return std::nullopt;
}

// Accepts a month name alone, or a month and a year in either order. Two words without a year give
// nothing, and other word counts leave `month` empty and fail below.
std::optional<Match> wholeMonth(const QStringList& words, const QDateTime& today,
                                const CalendarContext& calendar)
{
    std::optional<NameHit> month;
    std::optional<int> givenYear;
    if (words.size() == 1) {
        month = name(words[0], months());
    } else if (words.size() == 2) {
        month = name(words[0], months());
        givenYear = year(words[1]);
        if (!month || !givenYear) {
            month = name(words[1], months());
            givenYear = year(words[0]);
        }
        if (!givenYear) {
            return std::nullopt;
        }
    }
    if (!month) {
        return std::nullopt;
    }
    const QDate todayDate = calendar.date(today);
    const QDateTime thisMonth = calendar.firstOfMonth(todayDate.year(), todayDate.month());
    for (const int candidate : candidateYears(givenYear, today, calendar)) {
        const QDateTime first = calendar.firstOfMonth(candidate, month->number);
        // First days are compared, so the current month qualifies although it is not over. In
        // March 2026, "march" is March 2026 and "november" is November 2025.
        if (first.isValid() && (givenYear || first <= thisMonth)) {
            // A year beside the name makes an abbreviation strong: "nov 2026" is strong, while
            // "nov" alone is weak.
            const bool strong =
                givenYear ? month->match != NameMatch::prefix : month->match == NameMatch::full;
            return Match::month(first, strong);
        }
    }
    return std::nullopt;
}

} // namespace

const NameTable& months()
{
    // Built once on first use; C++ makes that initialization thread-safe, which matters for
    // searches on a worker. Row order is the month number, and spellings must already be in folded
    // form because `name` compares them exactly.
    static const NameTable table{
        {{"january", "januari"}, {"jan"}},
        {{"february", "februari", "pebruari"}, {"feb", "peb"}},
        {{"march", "maret"}, {"mar"}},
        {{"april"}, {"apr"}},
        {{"may", "mei"}, {}},
        {{"june", "juni"}, {"jun"}},
        {{"july", "juli"}, {"jul"}},
        {{"august", "agustus"}, {"aug", "agu", "ags", "agt"}},
        {{"september"}, {"sep", "sept"}},
        {{"october", "oktober"}, {"oct", "okt"}},
        {{"november", "nopember"}, {"nov", "nop"}},
        {{"december", "desember"}, {"dec", "des"}},
    };
    return table;
}

const NameTable& weekdays()
{
    // Sunday must stay first: `weekday` compares the row number with the calendar's own weekday
    // number.
    static const NameTable table{
        {{"sunday", "minggu", "ahad"}, {"sun", "min"}},
        {{"monday", "senin"}, {"mon", "sen"}},
        {{"tuesday", "selasa"}, {"tue", "tues", "sel"}},
        {{"wednesday", "rabu"}, {"wed", "rab"}},
        {{"thursday", "kamis"}, {"thu", "thur", "thurs", "kam"}},
        {{"friday", "jumat"}, {"fri", "jum"}},
        {{"saturday", "sabtu"}, {"sat", "sab"}},
    };
    return table;
}

QStringList words(const QString& text)
{
    QString folded = EntrySearch::fold(text);
    folded.removeIf(isApostrophe);
    QStringList found;
    qsizetype at = 0;
    while (at < folded.size()) {
        if (isSeparator(folded[at])) {
            ++at;
            continue;
        }
        const qsizetype start = at;
        while (at < folded.size() && !isSeparator(folded[at])) {
            ++at;
        }
        // The view points into `folded`, so trimming copies nothing. "okt." becomes "okt", a lone
        // "." becomes empty and is dropped, and an inner full stop stays, leaving "12.10" one
        // word.
        QStringView word = QStringView(folded).mid(start, at - start);
        while (word.endsWith(u'.')) {
            word.chop(1);
        }
        if (!word.isEmpty()) {
            found.append(word.toString());
        }
    }
    return found;
}

std::optional<int> year(const QString& word)
{
    if (word.size() != 4) {
        return std::nullopt;
    }
    const std::optional<int> number = asciiNumber(word);
    if (!number || *number < 1900 || *number > 2200) {
        return std::nullopt;
    }
    return number;
}

std::optional<int> dayNumber(const QString& word)
{
    QStringView digits(word);
    // At most one ending is removed, and each is two characters long, hence the fixed chop. "12th"
    // leaves "12"; "th" alone leaves nothing and is refused as a number.
    for (const char* ending : {"st", "nd", "rd", "th"}) {
        if (digits.endsWith(QLatin1String(ending))) {
            digits.chop(2);
            break;
        }
    }
    if (digits.size() > 2) {
        return std::nullopt;
    }
    const std::optional<int> number = asciiNumber(digits);
    if (!number || *number < 1 || *number > 31) {
        return std::nullopt;
    }
    return number;
}

std::optional<NameHit> name(const QString& word, const NameTable& table)
{
    // Exact spellings are looked up through the whole table before any prefix. "mar" is therefore
    // reported as an abbreviation of March, not as a prefix of it, and callers rate the two
    // differently.
    for (qsizetype i = 0; i < table.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        if (table[i].names.contains(word)) {
            return NameHit{number, NameMatch::full};
        }
        if (table[i].abbreviations.contains(word)) {
            return NameHit{number, NameMatch::abbreviation};
        }
    }
    // Two letters begin too many names to mean one of them.
    if (word.size() < 3) {
        return std::nullopt;
    }
    for (qsizetype i = 0; i < table.size(); ++i) {
        const QStringList& names = table[i].names;
        if (std::any_of(names.begin(), names.end(),
                        [&word](const QString& full) { return full.startsWith(word); })) {
            return NameHit{static_cast<int>(i) + 1, NameMatch::prefix};
        }
    }
    return std::nullopt;
}

QList<Match> parse(const QString& query, const QDateTime& now, const CalendarContext& calendar)
{
    const QStringList found = words(query);
    // Four words are enough for the longest dated form, weekday, day, month and year.
    if (found.isEmpty() || found.size() > 4) {
        return {};
    }
    // The start of the day is used so that a date falling today compares as equal to `today` and
    // is not taken for a future one.
    const QDateTime today = calendar.startOfDay(now);
    if (!today.isValid()) {
        return {};
    }
    // Even a weak reading ends the parse here, so the later forms are not tried.
    if (QList<Match> relative = relativeDays(found.join(u' '), today, calendar); !relative.isEmpty()) {
        return relative;
    }
    if (found.size() == 1) {
        if (const std::optional<Match> written = iso(found.first(), today, calendar)) {
            return {*written};
        }
    }
    // The three readers share one signature and return nothing for phrases they cannot read, which
    // lets the next one try.
    for (const auto& step : {weekday, dayOfMonth, wholeMonth}) {
        if (const std::optional<Match> reading = step(found, today, calendar)) {
            return {*reading};
        }
    }
    return {};
}

std::optional<Match> iso(const QString& word, [[maybe_unused]] const QDateTime& today,
                         const CalendarContext& calendar)
{
    // Empty pieces are kept by the split, so "2026-" has an empty month and is refused below.
    const QStringList pieces = word.split(u'-');
    if (pieces.size() < 2 || pieces.size() > 3) {
        return std::nullopt;
    }
    const std::optional<int> givenYear = year(pieces[0]);
    const std::optional<int> month = shortNumber(pieces[1]);
    if (!givenYear || !month || *month < 1 || *month > 12) {
        return std::nullopt;
    }
    if (pieces.size() == 2) {
        const QDateTime first = calendar.firstOfMonth(*givenYear, *month);
        return first.isValid() ? std::optional<Match>(Match::month(first, true)) : std::nullopt;
    }
    const std::optional<int> day = shortNumber(pieces[2]);
    // Checked against the real month length: "2026-02-30" gives no reading rather than rolling
    // over into March.
    if (!day || !isValidDay(*givenYear, *month, *day, calendar)) {
        return std::nullopt;
    }
    const QDateTime start = calendar.startOfDay(QDate(*givenYear, *month, *day));
    return start.isValid() ? std::optional<Match>(Match::day(start, true)) : std::nullopt;
}

} // namespace jg::PaletteDates
