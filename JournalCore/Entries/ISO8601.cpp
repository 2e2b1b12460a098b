#include "JournalCore/Entries/ISO8601.h"

#include "JournalCore/Support/TextUnits.h"

#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace jg {

// MARK: - ISO-8601 fast path

namespace {
constexpr qint64 millisecondsPerDay = 86'400'000;
// 1900-01-01T00:00:00.000Z and 9999-12-31T23:59:59.999Z.
constexpr qint64 fastRangeFirst = -2'208'988'800'000;
constexpr qint64 fastRangeLast = 253'402'300'799'999;
constexpr int fastTextLength = 24;

// Howard Hinnant's civil calendar conversions (proleptic Gregorian, eras of
// 400 years), valid far beyond the fast range.
struct CivilDate {
    qint64 year;
    int month;
    int day;
};

constexpr CivilDate civilFromDays(qint64 days)
{
    days += 719468;
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 dayOfEra = days - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const int month = int(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    const qint64 year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day};
}

constexpr qint64 daysFromCivil(qint64 year, int month, int day)
{
    year -= month <= 2 ? 1 : 0;
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const qint64 yearOfEra = year - era * 400;
    const qint64 dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

static_assert(daysFromCivil(1900, 1, 1) * millisecondsPerDay == fastRangeFirst);
static_assert(daysFromCivil(10000, 1, 1) * millisecondsPerDay - 1 == fastRangeLast);

// Floor division: the remainder is never negative, so an instant just before
// 1970 lands on the last millisecond of 1969-12-31.
constexpr qint64 floorDivide(qint64 value, qint64 divisor)
{
    const qint64 quotient = value / divisor;
    return (value % divisor < 0) ? quotient - 1 : quotient;
}

void putDigits(char* out, qint64 value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
}

std::optional<QString> fastStringFromMilliseconds(qint64 milliseconds)
{
    if (milliseconds < fastRangeFirst || milliseconds > fastRangeLast) {
        return std::nullopt;
    }
    const qint64 days = floorDivide(milliseconds, millisecondsPerDay);
    const qint64 withinDay = milliseconds - days * millisecondsPerDay;
    const CivilDate date = civilFromDays(days);
    if (date.year < 1900 || date.year > 9999) {
        return std::nullopt;
    }
    const qint64 hour = withinDay / 3'600'000;
    const qint64 minute = withinDay / 60'000 % 60;
    const qint64 second = withinDay / 1000 % 60;
    const qint64 millisecond = withinDay % 1000;

    char text[fastTextLength];
    putDigits(text, date.year, 4);
    text[4] = '-';
    putDigits(text + 5, date.month, 2);
    text[7] = '-';
    putDigits(text + 8, date.day, 2);
    text[10] = 'T';
    putDigits(text + 11, hour, 2);
    text[13] = ':';
    putDigits(text + 14, minute, 2);
    text[16] = ':';
    putDigits(text + 17, second, 2);
    text[19] = '.';
    putDigits(text + 20, millisecond, 3);
    text[23] = 'Z';
    return QString::fromLatin1(text, fastTextLength);
}

template <class Unit> bool isDigit(Unit c)
{
    return c >= Unit('0') && c <= Unit('9');
}

// The value of the ASCII digits text[at..at+count), or -1 when one is not a digit.
template <class Unit> int digitsAt(const Unit* text, int at, int count)
{
    int value = 0;
    for (int i = at; i < at + count; ++i) {
        if (!isDigit(text[i])) {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : lengths[month - 1];
}

// Reads UTF-8 bytes or UTF-16 units in place: every position expects an ASCII
// character, so any other unit simply fails its comparison.
template <class Unit> std::optional<qint64> fastParse(const Unit* text, qsizetype length)
{
    constexpr int shortest = 20;
    constexpr int longest = 29;
    if (length < shortest || length > longest) {
        return std::nullopt;
    }
    if (text[4] != Unit('-') || text[7] != Unit('-') || text[10] != Unit('T') || text[13] != Unit(':') ||
        text[16] != Unit(':')) {
        return std::nullopt;
    }
    const int year = digitsAt(text, 0, 4);
    const int month = digitsAt(text, 5, 2);
    const int day = digitsAt(text, 8, 2);
    const int hour = digitsAt(text, 11, 2);
    const int minute = digitsAt(text, 14, 2);
    const int second = digitsAt(text, 17, 2);
    if (year < 1900 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59) {
        return std::nullopt;
    }
    if (day > daysInMonth(year, month)) {
        return std::nullopt;
    }

    int position = 19;
    int millisecond = 0;
    if (text[position] == Unit('.')) {
        // Exactly three digits, and the zone must follow them.
        if (length <= position + 4) {
            return std::nullopt;
        }
        millisecond = digitsAt(text, position + 1, 3);
        if (millisecond < 0) {
            return std::nullopt;
        }
        position += 4;
    }

    qint64 offsetSeconds = 0;
    const Unit zone = text[position];
    if (zone == Unit('Z')) {
        if (length != position + 1) {
            return std::nullopt;
        }
    } else if (zone == Unit('+') || zone == Unit('-')) {
        if (length != position + 6 || text[position + 3] != Unit(':')) {
            return std::nullopt;
        }
        const int offsetHours = digitsAt(text, position + 1, 2);
        const int offsetMinutes = digitsAt(text, position + 4, 2);
        if (offsetHours < 0 || offsetHours > 23 || offsetMinutes < 0 || offsetMinutes > 59) {
            return std::nullopt;
        }
        offsetSeconds = (offsetHours * 3600 + offsetMinutes * 60) * (zone == Unit('+') ? 1 : -1);
    } else {
        return std::nullopt;
    }

    const qint64 days = daysFromCivil(year, month, day);
    const qint64 seconds = days * 86400 + hour * 3600 + minute * 60 + second - offsetSeconds;
    return seconds * 1000 + millisecond;
}

QDateTime instantFromMilliseconds(qint64 milliseconds)
{
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
}

// MARK: - ISO-8601 formatter fallback

// ICU's formatters keep a calendar they change while they work, so the shared
// pair is only ever used under `lock`. Nothing else is taken or called while
// it is held: it is a leaf lock.
std::unique_ptr<icu::SimpleDateFormat> makeFormatter(const char* pattern)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale posix("en_US_POSIX");
    auto formatter =
        std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(pattern), posix, status);
    auto* calendar = new icu::GregorianCalendar(icu::TimeZone::getGMT()->clone(), posix, status);
    // Proleptic Gregorian throughout, as in the fast path.
    calendar->setGregorianChange(-std::numeric_limits<double>::max(), status);
    calendar->setLenient(false);
    formatter->adoptCalendar(calendar);
    formatter->setLenient(false);
    if (U_FAILURE(status)) {
        return nullptr;
    }
    return formatter;
}

// "uuuu" is the proleptic year with astronomical numbering (0 is 1 BC, -1 is
// 2 BC), as ISO 8601 counts; "yyyy" would write the year of its era and drop
// the era, so an instant before year 1 would read back as a year after it.
struct Formatters {
    std::mutex lock;
    const std::unique_ptr<icu::SimpleDateFormat> withFraction = makeFormatter("uuuu-MM-dd'T'HH:mm:ss.SSSXXX");
    const std::unique_ptr<icu::SimpleDateFormat> plain = makeFormatter("uuuu-MM-dd'T'HH:mm:ssXXX");
};

Formatters& formatters()
{
    static Formatters shared;
    return shared;
}

std::optional<qint64> parseWith(icu::SimpleDateFormat* formatter, const icu::UnicodeString& text)
{
    if (formatter == nullptr) {
        return std::nullopt;
    }
    icu::ParsePosition position(0);
    const UDate date = formatter->parse(text, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != text.length()) {
        return std::nullopt;
    }
    return qint64(std::floor(date));
}

std::optional<qint64> parseWholeSeconds(const QString& text)
{
    if (auto milliseconds = fastParse(reinterpret_cast<const char16_t*>(text.utf16()), text.size())) {
        return milliseconds;
    }
    const icu::UnicodeString unicode(reinterpret_cast<const char16_t*>(text.utf16()), int32_t(text.size()));
    Formatters& shared = formatters();
    std::lock_guard guard(shared.lock);
    return parseWith(shared.plain.get(), unicode);
}

// MARK: - Fractions of a second

// ICU's parser reads a fraction into a 32-bit integer and scales it by a
// power of ten: past nine digits the instant comes back wrong, and from 35
// digits on it divides by zero. So the fraction is always read here and ICU
// only ever sees whole seconds.
struct WholeSecondsText {
    QString text;     // the text without ".fff…"
    int milliseconds; // the fraction rounded to the millisecond, halves up: 0 to 1000
};

bool isZoneStart(char16_t c)
{
    return c == u'Z' || c == u'z' || c == u'+' || c == u'-';
}

// Absent when a dot stands anywhere but right after "HH:mm:ss", holds no
// digit, or its digits are followed by anything but the zone.
std::optional<WholeSecondsText> splitFraction(const QString& text)
{
    const qsizetype dot = text.indexOf(u'.');
    if (dot < 0) {
        return WholeSecondsText{text, 0};
    }
    if (dot < 8 || text[dot - 3] != u':' || text[dot - 6] != u':') {
        return std::nullopt;
    }
    qsizetype end = dot + 1;
    while (end < text.size() && isDigit(text[end].unicode())) {
        ++end;
    }
    const qsizetype digits = end - dot - 1;
    if (digits == 0 || (end < text.size() && !isZoneStart(text[end].unicode()))) {
        return std::nullopt;
    }
    int milliseconds = 0;
    for (qsizetype i = 1; i <= 3; ++i) {
        milliseconds = milliseconds * 10 + (i <= digits ? text[dot + i].unicode() - u'0' : 0);
    }
    // Halves upwards, as instants are rounded when written; a carry to 1000
    // moves into the next second (and day, and year) when it is added.
    if (digits > 3 && text[dot + 4] >= u'5') {
        ++milliseconds;
    }
    return WholeSecondsText{text.left(dot) + text.mid(end), milliseconds};
}

QString formatterString(qint64 milliseconds)
{
    Formatters& shared = formatters();
    icu::UnicodeString text;
    {
        std::lock_guard guard(shared.lock);
        if (shared.withFraction == nullptr) {
            return {};
        }
        shared.withFraction->format(UDate(milliseconds), text);
    }
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

} // namespace

std::optional<qint64> ISO8601::fastMilliseconds(QByteArrayView utf8)
{
    return fastParse(utf8.data(), utf8.size());
}

std::optional<QString> ISO8601::fastString(const QDateTime& instant)
{
    if (!instant.isValid()) {
        return std::nullopt;
    }
    return fastStringFromMilliseconds(instant.toMSecsSinceEpoch());
}

std::optional<QString> ISO8601::fastString(double secondsSince1970)
{
    if (!std::isfinite(secondsSince1970)) {
        return std::nullopt;
    }
    const double milliseconds = std::floor(secondsSince1970 * 1000.0 + 0.5);
    // Checked as a double first so that huge values never overflow the conversion.
    if (milliseconds < double(fastRangeFirst) || milliseconds > double(fastRangeLast)) {
        return std::nullopt;
    }
    return fastStringFromMilliseconds(qint64(milliseconds));
}

QString ISO8601::string(const QDateTime& instant)
{
    if (!instant.isValid()) {
        return {};
    }
    if (auto text = fastString(instant)) {
        return *text;
    }
    return formatterString(instant.toMSecsSinceEpoch());
}

std::optional<QDateTime> ISO8601::fastDate(const QString& text)
{
    if (auto milliseconds = fastParse(reinterpret_cast<const char16_t*>(text.utf16()), text.size())) {
        return instantFromMilliseconds(*milliseconds);
    }
    return std::nullopt;
}

std::optional<QDateTime> ISO8601::fastDate(QByteArrayView utf8)
{
    if (auto milliseconds = fastMilliseconds(utf8)) {
        return instantFromMilliseconds(*milliseconds);
    }
    return std::nullopt;
}

std::optional<QDateTime> ISO8601::formatterDate(const QString& text)
{
    // RFC 3339 texts are ASCII; ICU alone would also read other scripts' digits.
    for (const QChar c : text) {
        if (c.unicode() > 0x7f) {
            return std::nullopt;
        }
    }
    const std::optional<WholeSecondsText> split = splitFraction(text);
    if (!split) {
        return std::nullopt;
    }
    if (auto seconds = parseWholeSeconds(split->text)) {
        return instantFromMilliseconds(*seconds + split->milliseconds);
    }
    return std::nullopt;
}

std::optional<QDateTime> ISO8601::date(const QString& text)
{
    if (auto instant = fastDate(text)) {
        return instant;
    }
    return formatterDate(text);
}

std::optional<QDateTime> ISO8601::date(QByteArrayView utf8)
{
    if (auto instant = fastDate(utf8)) {
        return instant;
    }
    return formatterDate(TextUnits::utf8Text(utf8));
}

} // namespace jg
