/*
 * Converts JSON objects and arrays to and from bytes, reads and writes typed fields by key, and
 * turns instants into ISO-8601 text and back. Reading goes from parsed document to object reader
 * to a strict type conversion, and a failure throws a JSONCodingError that carries a kind and a
 * dotted path to the value. Dates first try a hand-written fast path for common texts from 1900 to
 * 9999 and fall back to ICU for what it refuses. The ICU formatters are the shared mutable state
 * here and are used under one lock.
 */
#include "JournalCore/JSONCoding.h"

#include <cmath>
#include <memory>
#include <mutex>
#include <QJsonDocument>
#include <QLocale>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace jg {

// MARK: - Errors

namespace {
// Pairs a code with its printed name. codeName() searches these rows in order, so a code without a
// row would print as an empty name at the start of the error text.
struct CodeRow {
    JSONCodingError::Code code;
    const char* name;
};
constexpr CodeRow codeRows[] = {
    {JSONCodingError::Code::keyNotFound, "keyNotFound"},
    {JSONCodingError::Code::valueNotFound, "valueNotFound"},
    {JSONCodingError::Code::typeMismatch, "typeMismatch"},
    {JSONCodingError::Code::dataCorrupted, "dataCorrupted"},
    {JSONCodingError::Code::invalidValue, "invalidValue"},
};
} // namespace

JSONCodingError::JSONCodingError(Code code, QString codingPath, QString description)
    : m_code(code), m_codingPath(std::move(codingPath)), m_description(std::move(description))
{
    // Builds the whole message once, as in "typeMismatch at entry.tags: Expected a string but
    // found null". With an empty path the " at ..." part is dropped, which is how errors about the
    // whole document read.
    QString text = codeName();
    if (!m_codingPath.isEmpty()) {
        text += QStringLiteral(" at ") + m_codingPath;
    }
    text += QStringLiteral(": ") + m_description;
    m_what = text.toUtf8();
}

QString JSONCodingError::codeName() const
{
    for (const auto& row : codeRows) {
        if (row.code == m_code) {
            return QString::fromLatin1(row.name);
        }
    }
    return {};
}

// MARK: - Writer and reader

namespace {
// The path of the first non-finite number inside the value, if any. Qt keeps
// NaN and infinities as doubles and would write them as null.
std::optional<QString> nonFinitePath(const QJsonValue& value, const QString& path);

// Searches depth first in key order and stops at the first hit. It shares the recursion with the
// array and value overloads: containers come here, and each child goes back through the value
// overload.
std::optional<QString> nonFinitePath(const QJsonObject& object, const QString& path)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonValue child = it.value();
        // Strings, booleans and nulls cannot hold a number, so they are skipped before a child
        // path is built for them.
        if (child.isDouble() || child.isObject() || child.isArray()) {
            if (auto found = nonFinitePath(child, JSONCoding::childPath(path, it.key()))) {
                return found;
            }
        }
    }
    return std::nullopt;
}

// Works like the object overload, with the item's zero-based index as its path component: a NaN in
// the third item of "samples" is reported as "samples.2".
std::optional<QString> nonFinitePath(const QJsonArray& array, const QString& path)
{
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonValue child = array.at(i);
        if (child.isDouble() || child.isObject() || child.isArray()) {
            if (auto found = nonFinitePath(child, JSONCoding::childPath(path, QString::number(i)))) {
                return found;
            }
        }
    }
    return std::nullopt;
}

// Joins the recursion: a number is tested here, and a container is passed to its own overload with
// the path unchanged, because that path already names the container.
std::optional<QString> nonFinitePath(const QJsonValue& value, const QString& path)
{
    if (value.isDouble()) {
        return std::isfinite(value.toDouble()) ? std::nullopt : std::optional<QString>(path);
    }
    if (value.isObject()) {
        return nonFinitePath(value.toObject(), path);
    }
    if (value.isArray()) {
        return nonFinitePath(value.toArray(), path);
    }
    return std::nullopt;
}

[[noreturn]] void throwNonFinite(const QString& path)
{
    throw JSONCodingError(JSONCodingError::Code::invalidValue, path,
                          QStringLiteral("A non-finite number cannot be written as JSON"));
}

// Parses the text or throws dataCorrupted with the parser's message and offset. The path stays
// empty, since broken syntax belongs to no single value. The top-level kind is left to the callers
// to check.
QJsonDocument parseDocument(const QByteArray& data)
{
    QJsonParseError error{};
    QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError) {
        throw JSONCodingError(JSONCodingError::Code::dataCorrupted, QString(),
                              QStringLiteral("The data is not valid JSON: %1 at offset %2")
                                  .arg(error.errorString())
                                  .arg(error.offset));
    }
    return document;
}
} // namespace

QByteArray JSONEncoder::encode(const QJsonObject& object) const
{
    // The search starts from an empty path, so a top-level key is reported without a leading dot.
    // It has to finish before serialising, because a non-finite number would otherwise turn into
    // null without any error.
    if (auto path = nonFinitePath(object, QString())) {
        throwNonFinite(*path);
    }
    // QJsonObject keeps its keys sorted and Qt never escapes "/", so the
    // indented document is already in the stored form.
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

QByteArray JSONEncoder::encode(const QJsonArray& array) const
{
    if (auto path = nonFinitePath(array, QString())) {
        throwNonFinite(*path);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

// Separates two failures: malformed text is dataCorrupted, thrown by parseDocument, while
// well-formed JSON with an array at the top is typeMismatch.
QJsonObject JSONDecoder::decodeObject(const QByteArray& data) const
{
    const QJsonDocument document = parseDocument(data);
    if (!document.isObject()) {
        throw JSONCodingError(JSONCodingError::Code::typeMismatch, QString(),
                              QStringLiteral("Expected a JSON object at the top level"));
    }
    return document.object();
}

QJsonArray JSONDecoder::decodeArray(const QByteArray& data) const
{
    const QJsonDocument document = parseDocument(data);
    if (!document.isArray()) {
        throw JSONCodingError(JSONCodingError::Code::typeMismatch, QString(),
                              QStringLiteral("Expected a JSON array at the top level"));
    }
    return document.array();
}

JSONEncoder JSONCoding::encoder()
{
    return JSONEncoder();
}

JSONDecoder JSONCoding::decoder()
{
    return JSONDecoder();
}

// The static is built on the first call, which C++ makes thread-safe, and the same instance is
// returned from then on. encoder() hands out a separate value instead.
const JSONEncoder& JSONCoding::sharedEncoder()
{
    static const JSONEncoder shared;
    return shared;
}

const JSONDecoder& JSONCoding::sharedDecoder()
{
    static const JSONDecoder shared;
    return shared;
}

// An invalid instant is written as an empty string and not as null, and dateFromValue refuses that
// string as dataCorrupted.
QJsonValue JSONCoding::dateValue(const QDateTime& instant)
{
    return QJsonValue(ISO8601::string(instant));
}

// Refuses a non-finite number when it is set, while the caller still knows its path, and not later
// when the whole document is encoded.
QJsonValue JSONCoding::numberValue(double value, const QString& codingPath)
{
    if (!std::isfinite(value)) {
        throwNonFinite(codingPath);
    }
    return QJsonValue(value);
}

namespace {
// Where a value sits in the document. The dotted text is only spelled out
// when an error needs it: building it for every field read would cost more
// than the read itself, and decoding a large library reads millions of fields.
class ValuePlace {
public:
    // A value whose whole path is known.
    explicit ValuePlace(const QString& path) : m_parentPath(path) {}
    // The value of `key` in the object at `parentPath`.
    ValuePlace(const QString& parentPath, const QString& key) : m_parentPath(parentPath), m_key(&key) {}

    // Item `index` of the array this place holds.
    ValuePlace item(qsizetype index) const
    {
        // The copy refers to the same parent path and key as this place, so it is bound by the
        // same lifetimes.
        ValuePlace place = *this;
        place.m_index = index;
        return place;
    }

    // Joins the parts from the outside in: parent path "entry", key "tags" and index 2 give
    // "entry.tags.2".
    QString path() const
    {
        QString path = m_key ? JSONCoding::childPath(m_parentPath, *m_key) : m_parentPath;
        if (m_index >= 0) {
            path = JSONCoding::childPath(path, QString::number(m_index));
        }
        return path;
    }

private:
    // The path is held by reference and the key by pointer, so a place must not outlive the
    // strings it was made from. The readers below build it as a temporary inside the call that
    // uses it; keep it that way.
    const QString& m_parentPath;
    const QString* m_key = nullptr;
    // Negative means that no array item is meant. Zero cannot serve for that, as it is the first
    // item's index.
    qsizetype m_index = -1;
};

// A value that is not a string is a typeMismatch; a string that neither the fast path nor the ICU
// fallback can read is dataCorrupted, with the text quoted in the message.
QDateTime dateFrom(const QJsonValue& value, const ValuePlace& place)
{
    if (!value.isString()) {
        throw JSONCodingError(JSONCodingError::Code::typeMismatch, place.path(),
                              QStringLiteral("Expected a date string"));
    }
    const QString text = value.toString();
    if (auto instant = ISO8601::date(text)) {
        return *instant;
    }
    throw JSONCodingError(JSONCodingError::Code::dataCorrupted, place.path(),
                          QStringLiteral("Invalid ISO-8601 date: ") + text);
}
} // namespace

QDateTime JSONCoding::dateFromValue(const QJsonValue& value, const QString& codingPath)
{
    return dateFrom(value, ValuePlace(codingPath));
}

// An empty parent yields the key alone, so paths do not begin with a dot. Dots inside a key are
// not escaped, so a path is meant for reading and cannot be split back into keys with certainty.
QString JSONCoding::childPath(const QString& codingPath, const QString& key)
{
    if (codingPath.isEmpty()) {
        return key;
    }
    return codingPath + QLatin1Char('.') + key;
}

// MARK: - Object reader

namespace {
// The names carry their article because they are set into the sentence "Expected ... but found
// ...".
const char* typeName(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return "null";
    case QJsonValue::Bool:
        return "a boolean";
    case QJsonValue::Double:
        return "a number";
    case QJsonValue::String:
        return "a string";
    case QJsonValue::Array:
        return "an array";
    case QJsonValue::Object:
        return "an object";
    case QJsonValue::Undefined:
        break;
    }
    return "nothing";
}

[[noreturn]] void throwTypeMismatch(const ValuePlace& place, const char* expected, const QJsonValue& found)
{
    throw JSONCodingError(JSONCodingError::Code::typeMismatch, place.path(),
                          QStringLiteral("Expected %1 but found %2")
                              .arg(QLatin1String(expected), QLatin1String(typeName(found))));
}

// Accepts a JSON number only when it is a whole number within 64 bits; nothing is rounded or
// clamped. A value that is not a number is a typeMismatch, and a number that does not fit is
// dataCorrupted.
qint64 toInt64(const QJsonValue& value, const ValuePlace& place)
{
    if (!value.isDouble()) {
        throwTypeMismatch(place, "an integer", value);
    }
    // toInteger gives its default for a number with a fraction or out of
    // range; only a true zero has both a zero integer and a zero double.
    const qint64 integer = value.toInteger(0);
    // 3.5 gives the integer 0 but the double 3.5, so it is refused. A stored 0 gives zero both
    // ways and passes.
    if (integer == 0 && value.toDouble() != 0.0) {
        // Seventeen significant digits are enough to identify a double exactly, and the C locale
        // keeps the message the same on every machine.
        throw JSONCodingError(JSONCodingError::Code::dataCorrupted, place.path(),
                              QStringLiteral("The number %1 is not a 64-bit integer")
                                  .arg(QLocale::c().toString(value.toDouble(), 'g', 17)));
    }
    return integer;
}

// Does not convert between types: the number 5 is refused and not turned into "5". The other
// conversions below are as strict.
QString toText(const QJsonValue& value, const ValuePlace& place)
{
    if (!value.isString()) {
        throwTypeMismatch(place, "a string", value);
    }
    return value.toString();
}

// Integers pass as well, since JSON has one number type. Those beyond 2^53 in size may be rounded
// to the nearest double.
double toNumber(const QJsonValue& value, const ValuePlace& place)
{
    if (!value.isDouble()) {
        throwTypeMismatch(place, "a number", value);
    }
    return value.toDouble();
}

// Takes only true and false; the numbers 0 and 1 are a typeMismatch.
bool toBoolean(const QJsonValue& value, const ValuePlace& place)
{
    if (!value.isBool()) {
        throwTypeMismatch(place, "a boolean", value);
    }
    return value.toBool();
}

QJsonObject toObject(const QJsonValue& value, const ValuePlace& place)
{
    if (!value.isObject()) {
        throwTypeMismatch(place, "an object", value);
    }
    return value.toObject();
}

QJsonArray toArray(const QJsonValue& value, const ValuePlace& place)
{
    if (!value.isArray()) {
        throwTypeMismatch(place, "an array", value);
    }
    return value.toArray();
}

// One item that is not a string, null included, fails the whole list, and the error names that
// item's index. An empty array gives an empty list.
QStringList toStringList(const QJsonValue& value, const ValuePlace& place)
{
    const QJsonArray array = toArray(value, place);
    QStringList list;
    list.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        list.append(toText(array.at(i), place.item(i)));
    }
    return list;
}
} // namespace

JSONObjectReader::JSONObjectReader(const QJsonObject& object, QString codingPath)
    : m_object(object), m_codingPath(std::move(codingPath))
{
}

// Treats an explicit null like a missing key, in line with optionalValue(). It says nothing about
// the type, so a typed getter can still throw after this returned true.
bool JSONObjectReader::has(const QString& key) const
{
    const auto it = m_object.constFind(key);
    return it != m_object.constEnd() && !it.value().isNull();
}

// Tells a missing key (keyNotFound) from a key that holds null (valueNotFound). The typed required
// getters call this first, so either error comes before a typeMismatch.
QJsonValue JSONObjectReader::requiredValue(const QString& key) const
{
    const auto it = m_object.constFind(key);
    if (it == m_object.constEnd()) {
        throw JSONCodingError(JSONCodingError::Code::keyNotFound, pathOf(key),
                              QStringLiteral("No value for the key \"%1\"").arg(key));
    }
    if (it.value().isNull()) {
        throw JSONCodingError(JSONCodingError::Code::valueNotFound, pathOf(key),
                              QStringLiteral("The key \"%1\" holds null").arg(key));
    }
    return it.value();
}

// Merges the two cases that requiredValue() keeps apart: a missing key and a null both give an
// empty result.
std::optional<QJsonValue> JSONObjectReader::optionalValue(const QString& key) const
{
    const auto it = m_object.constFind(key);
    if (it == m_object.constEnd() || it.value().isNull()) {
        return std::nullopt;
    }
    return it.value();
}

// For a value that was not looked up by key, such as an item of an array: the caller supplies the
// full path that an error should show.
QJsonObject JSONObjectReader::objectItem(const QJsonValue& value, const QString& path)
{
    return toObject(value, ValuePlace(path));
}

// Lets code that reads an object report a value of the right type but with unusable content, using
// the same path and error kind as the checks here.
void JSONObjectReader::throwCorrupted(const QString& key, const QString& description) const
{
    throw JSONCodingError(JSONCodingError::Code::dataCorrupted, pathOf(key), description);
}

QString JSONObjectReader::requiredString(const QString& key) const
{
    return toText(requiredValue(key), ValuePlace(m_codingPath, key));
}

// Empty means missing or null and nothing else: a value of the wrong type still throws, so damaged
// data is not mistaken for absent data. The other optional getters keep the same rule.
std::optional<QString> JSONObjectReader::optionalString(const QString& key) const
{
    if (auto value = optionalValue(key)) {
        return toText(*value, ValuePlace(m_codingPath, key));
    }
    return std::nullopt;
}

qint64 JSONObjectReader::requiredInt(const QString& key) const
{
    return toInt64(requiredValue(key), ValuePlace(m_codingPath, key));
}

std::optional<qint64> JSONObjectReader::optionalInt(const QString& key) const
{
    if (auto value = optionalValue(key)) {
        return toInt64(*value, ValuePlace(m_codingPath, key));
    }
    return std::nullopt;
}

double JSONObjectReader::requiredDouble(const QString& key) const
{
    return toNumber(requiredValue(key), ValuePlace(m_codingPath, key));
}

std::optional<double> JSONObjectReader::optionalDouble(const QString& key) const
{
    if (auto value = optionalValue(key)) {
        return toNumber(*value, ValuePlace(m_codingPath, key));
    }
    return std::nullopt;
}

bool JSONObjectReader::requiredBool(const QString& key) const
{
    return toBoolean(requiredValue(key), ValuePlace(m_codingPath, key));
}

std::optional<bool> JSONObjectReader::optionalBool(const QString& key) const
{
    if (auto value = optionalValue(key)) {
        return toBoolean(*value, ValuePlace(m_codingPath, key));
    }
    return std::nullopt;
}

QDateTime JSONObjectReader::requiredDate(const QString& key) const
{
    return dateFrom(requiredValue(key), ValuePlace(m_codingPath, key));
}

// A date string that is present but unreadable, the empty string included, throws dataCorrupted
// and does not count as absent.
std::optional<QDateTime> JSONObjectReader::optionalDate(const QString& key) const
{
    if (auto value = optionalValue(key)) {
        return dateFrom(*value, ValuePlace(m_codingPath, key));
    }
    return std::nullopt;
}

QJsonObject JSONObjectReader::requiredObject(const QString& key) const
{
    return toObject(requiredValue(key), ValuePlace(m_codingPath, key));
}

std::optional<QJsonObject> JSONObjectReader::optionalObject(const QString& key) const
{
    if (auto value = optionalValue(key)) {
        return toObject(*value, ValuePlace(m_codingPath, key));
    }
    return std::nullopt;
}

QJsonArray JSONObjectReader::requiredArray(const QString& key) const
{
    return toArray(requiredValue(key), ValuePlace(m_codingPath, key));
}

std::optional<QJsonArray> JSONObjectReader::optionalArray(const QString& key) const
{
    if (auto value = optionalValue(key)) {
        return toArray(*value, ValuePlace(m_codingPath, key));
    }
    return std::nullopt;
}

QStringList JSONObjectReader::requiredStringList(const QString& key) const
{
    return toStringList(requiredValue(key), ValuePlace(m_codingPath, key));
}

// A key that holds [] gives an empty list, which callers can tell from the empty optional of a
// missing key.
std::optional<QStringList> JSONObjectReader::optionalStringList(const QString& key) const
{
    if (auto value = optionalValue(key)) {
        return toStringList(*value, ValuePlace(m_codingPath, key));
    }
    return std::nullopt;
}

// MARK: - Object writer

void JSONObjectWriter::setDouble(const QString& key, double value)
{
    // numberValue() throws before the insert happens, so a refused number leaves the object as it
    // was.
    m_object.insert(key, JSONCoding::numberValue(value, pathOf(key)));
}

// An empty optional writes no key at all, not a null. It also does not remove a value set earlier
// under the same key.
void JSONObjectWriter::setIfPresent(const QString& key, const std::optional<QString>& value)
{
    if (value) {
        m_object.insert(key, *value);
    }
}

void JSONObjectWriter::setIfPresent(const QString& key, const std::optional<qint64>& value)
{
    if (value) {
        m_object.insert(key, *value);
    }
}

void JSONObjectWriter::setIfPresent(const QString& key, const std::optional<bool>& value)
{
    if (value) {
        m_object.insert(key, *value);
    }
}

void JSONObjectWriter::setDoubleIfPresent(const QString& key, const std::optional<double>& value)
{
    if (value) {
        // Goes through setDouble() so that the check for finite numbers holds here too; a direct
        // insert would skip it.
        setDouble(key, *value);
    }
}

void JSONObjectWriter::setDateIfPresent(const QString& key, const std::optional<QDateTime>& instant)
{
    if (instant) {
        setDate(key, *instant);
    }
}

void JSONObjectWriter::setIfPresent(const QString& key, const std::optional<QJsonObject>& value)
{
    if (value) {
        m_object.insert(key, *value);
    }
}

// MARK: - ISO-8601 fast path

namespace {
constexpr qint64 millisecondsPerDay = 86'400'000;
// 1900-01-01T00:00:00.000Z and 9999-12-31T23:59:59.999Z.
constexpr qint64 fastRangeFirst = -2'208'988'800'000;
constexpr qint64 fastRangeLast = 253'402'300'799'999;
// The length of "2024-01-02T03:04:05.678Z", the one form the fast writer produces.
constexpr int fastTextLength = 24;

// Howard Hinnant's civil calendar conversions (proleptic Gregorian, eras of
// 400 years), valid far beyond the fast range.
struct CivilDate {
    // Year, month from 1 to 12 and day from 1, as on a calendar. The conversions count internally
    // in years that start in March.
    qint64 year;
    int month;
    int day;
};

// Day 0 is 1970-01-01. Traced: 719468 falls in era 4 as day 135080, which is year 369 of the era
// and day 306 of a year starting in March. That is shifted month 10, day 1, so January, and the
// year is 369 + 1600 + 1 = 1970.
constexpr CivilDate civilFromDays(qint64 days)
{
    // Moves day 0 to 0000-03-01. With years starting in March the leap day is the last day of the
    // year, so month lengths before it do not depend on the year.
    days += 719468;
    // Integer division truncates toward zero; the adjustment for negative days turns it into floor
    // division, which keeps dayOfEra between 0 and 146096.
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 dayOfEra = days - era * 146097;
    // Takes out the leap days that have passed, so that dividing by 365 gives the right year even
    // on the last day of a leap year.
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // From March on, each run of five months has 153 days, which lets one linear formula replace a
    // table of month lengths.
    const qint64 shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const int month = int(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    // January and February close a year that began in March, so they belong to the next calendar
    // year.
    const qint64 year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day};
}

// The inverse of civilFromDays: 1970-01-01 becomes year 1969 in March counting, day 135080 of era
// 4, and so 0. It does not check the day, and 30 February would run on into March, so fastParse
// checks the date first.
constexpr qint64 daysFromCivil(qint64 year, int month, int day)
{
    year -= month <= 2 ? 1 : 0;
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const qint64 yearOfEra = year - era * 400;
    const qint64 dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// Checks the literal range limits against the calendar arithmetic at compile time, so a slip in
// either stops the build.
static_assert(daysFromCivil(1900, 1, 1) * millisecondsPerDay == fastRangeFirst);
static_assert(daysFromCivil(10000, 1, 1) * millisecondsPerDay - 1 == fastRangeLast);

// Floor division: the remainder is never negative, so an instant just before
// 1970 lands on the last millisecond of 1969-12-31.
constexpr qint64 floorDivide(qint64 value, qint64 divisor)
{
    // For -1 ms and a day as divisor, the quotient is 0 and the remainder -1, so the result is -1.
    // The divisor must be positive.
    const qint64 quotient = value / divisor;
    return (value % divisor < 0) ? quotient - 1 : quotient;
}

// Writes exactly `width` digits from right to left, with leading zeros and no terminator: 7 at
// width 3 gives "007". The value must not be negative, and digits beyond the width are dropped.
void putDigits(char* out, qint64 value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
}

// Gives an empty result outside the fast range, which tells ISO8601::string to use the ICU
// formatter. Inside it, the year has exactly four digits, as the fixed layout needs.
std::optional<QString> fastStringFromMilliseconds(qint64 milliseconds)
{
    if (milliseconds < fastRangeFirst || milliseconds > fastRangeLast) {
        return std::nullopt;
    }
    const qint64 days = floorDivide(milliseconds, millisecondsPerDay);
    // Lies between 0 and 86,399,999 because the day was rounded down, so the time fields below
    // cannot be negative: -1 ms leaves 86,399,999, which is 23:59:59.999.
    const qint64 withinDay = milliseconds - days * millisecondsPerDay;
    const CivilDate date = civilFromDays(days);
    if (date.year < 1900 || date.year > 9999) {
        return std::nullopt;
    }
    const qint64 hour = withinDay / 3'600'000;
    const qint64 minute = withinDay / 60'000 % 60;
    const qint64 second = withinDay / 1000 % 60;
    const qint64 millisecond = withinDay % 1000;

    // Filled completely by the writes below at fixed positions. It has no terminator, so the
    // length is passed along when the string is made.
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

// Compares against the ASCII range so that digits of other scripts, which a UTF-16 text may hold,
// do not count.
template <class Unit> bool isDigit(Unit c)
{
    return c >= Unit('0') && c <= Unit('9');
}

// The value of the ASCII digits text[at..at+count), or -1 when one is not a digit.
template <class Unit> int digitsAt(const Unit* text, int at, int count)
{
    // Does no bounds check: the caller must know that the positions exist. With at most four
    // digits asked for, the value cannot overflow.
    int value = 0;
    for (int i = at; i < at + count; ++i) {
        if (!isDigit(text[i])) {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// 2000 is a leap year, 1900 is not.
bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    // The month indexes this table, so it must already be known to lie between 1 and 12.
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : lengths[month - 1];
}

// Reads UTF-8 bytes or UTF-16 units in place: every position expects an ASCII
// character, so any other unit simply fails its comparison.
template <class Unit> std::optional<qint64> fastParse(const Unit* text, qsizetype length)
{
    // Twenty units fit "2024-01-02T03:04:05Z", and 29 fit the longest form,
    // "2024-01-02T03:04:05.678+01:00".
    constexpr int shortest = 20;
    constexpr int longest = 29;
    // This check must come first: it makes positions 0 to 19 readable, which the separator and
    // digit checks below rely on.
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
    // The lower bounds also catch the -1 that digitsAt returns for a non-digit. Years before 1900
    // and a second of 60 are turned away here and left to the fallback.
    if (year < 1900 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59) {
        return std::nullopt;
    }
    // Has to follow the month check, since daysInMonth uses the month as an index. 2023-02-29 is
    // refused here.
    if (day > daysInMonth(year, month)) {
        return std::nullopt;
    }

    // The position just after the seconds, which holds either the fraction's dot or the zone. The
    // minimum length guarantees that it exists.
    int position = 19;
    int millisecond = 0;
    if (text[position] == Unit('.')) {
        // Exactly three digits, and the zone must follow them.
        if (length <= position + 4) {
            return std::nullopt;
        }
        // A fourth fraction digit would end up where the zone is expected and be refused there.
        // Other fraction lengths are therefore left to the fallback.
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
        // An offset such as "+05:30" takes six units and must end the text. The length is compared
        // first, so the colon is read only when it lies inside the text.
        if (length != position + 6 || text[position + 3] != Unit(':')) {
            return std::nullopt;
        }
        const int offsetHours = digitsAt(text, position + 1, 2);
        const int offsetMinutes = digitsAt(text, position + 4, 2);
        if (offsetHours < 0 || offsetHours > 23 || offsetMinutes < 0 || offsetMinutes > 59) {
            return std::nullopt;
        }
        // The offset is local time minus UTC and is subtracted below: 12:00+01:00 becomes 11:00
        // UTC.
        offsetSeconds = (offsetHours * 3600 + offsetMinutes * 60) * (zone == Unit('+') ? 1 : -1);
    } else {
        return std::nullopt;
    }

    const qint64 days = daysFromCivil(year, month, day);
    const qint64 seconds = days * 86400 + hour * 3600 + minute * 60 + second - offsetSeconds;
    // Milliseconds count forward even before 1970: second -1 with .500 gives -500. The offset can
    // carry the result just past the fast range, as 1900-01-01T00:00:00+01:00 does, and such an
    // instant is later written by ICU.
    return seconds * 1000 + millisecond;
}

QDateTime instantFromMilliseconds(qint64 milliseconds)
{
    // Made in UTC, so the fields of the instant do not depend on the machine's time zone.
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
}

// MARK: - ISO-8601 formatter fallback

// ICU's formatters keep a calendar they change while they work, so the shared
// pair is only ever used under `lock`. Nothing else is taken or called while
// it is held: it is a leaf lock.
std::unique_ptr<icu::SimpleDateFormat> makeFormatter(const char* pattern)
{
    // One status runs through the ICU calls, which do nothing once it holds a failure, so the
    // single check at the end covers them all.
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale posix("en_US_POSIX");
    auto formatter =
        std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(pattern), posix, status);
    // Ownership moves by ICU's adopt convention: the calendar takes the cloned zone, and the
    // formatter takes the calendar at adoptCalendar(). Neither may be deleted here.
    auto* calendar = new icu::GregorianCalendar(icu::TimeZone::getGMT()->clone(), posix, status);
    // Proleptic Gregorian throughout, as in the fast path.
    calendar->setGregorianChange(-std::numeric_limits<double>::max(), status);
    // Lenient parsing would roll an impossible date such as 30 February into March; with it off,
    // the date is an error.
    calendar->setLenient(false);
    formatter->adoptCalendar(calendar);
    formatter->setLenient(false);
    // The caller gets null and no exception. parseWith and formatterString both check for it and
    // give an empty result.
    if (U_FAILURE(status)) {
        return nullptr;
    }
    return formatter;
}

// XXX stands for a zone of "Z" or the "+01:00" form. Both formatters read, but writing uses just
// the one with a fraction, so the fallback prints milliseconds like the fast path.
struct Formatters {
    std::mutex lock;
    const std::unique_ptr<icu::SimpleDateFormat> withFraction = makeFormatter("yyyy-MM-dd'T'HH:mm:ss.SSSXXX");
    const std::unique_ptr<icu::SimpleDateFormat> plain = makeFormatter("yyyy-MM-dd'T'HH:mm:ssXXX");
};

// Built on first use, so a program whose dates all pass the fast path does not pay for setting up
// ICU.
Formatters& formatters()
{
    static Formatters shared;
    return shared;
}

// The caller must hold the lock, because parsing changes the formatter's calendar.
std::optional<qint64> parseWith(icu::SimpleDateFormat* formatter, const icu::UnicodeString& text)
{
    if (formatter == nullptr) {
        return std::nullopt;
    }
    icu::ParsePosition position(0);
    const UDate date = formatter->parse(text, position);
    // ICU may stop successfully before the end of the text, so an error index alone is not enough:
    // "...Z" followed by more characters is refused because the index falls short of the length.
    if (position.getErrorIndex() >= 0 || position.getIndex() != text.length()) {
        return std::nullopt;
    }
    return qint64(std::floor(date));
}

QString formatterString(qint64 milliseconds)
{
    Formatters& shared = formatters();
    icu::UnicodeString text;
    {
        // The scope ends the lock right after formatting; `text` is local, so turning it into a
        // QString needs no protection.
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

// Rounds to the nearest millisecond, with halves going to the later instant: 0.5625 s is 562.5 ms
// and becomes 563, while -0.5625 s becomes -562.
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

// Gives an empty string for an invalid instant, and also when an instant outside the fast range
// meets a formatter that could not be created.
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

// The slow path for texts the fast parser refuses. An empty result here is final: no parser is
// left to try.
std::optional<QDateTime> ISO8601::formatterDate(const QString& text)
{
    // RFC 3339 texts are ASCII; ICU alone would also read other scripts' digits.
    for (const QChar c : text) {
        if (c.unicode() > 0x7f) {
            return std::nullopt;
        }
    }
    const icu::UnicodeString unicode(reinterpret_cast<const char16_t*>(text.utf16()), int32_t(text.size()));
    Formatters& shared = formatters();
    std::optional<qint64> milliseconds;
    {
        std::lock_guard guard(shared.lock);
        // The form with a fraction is tried first and the plain one only when it fails. Both
        // attempts run under the same hold of the lock.
        milliseconds = parseWith(shared.withFraction.get(), unicode);
        if (!milliseconds) {
            milliseconds = parseWith(shared.plain.get(), unicode);
        }
    }
    if (milliseconds) {
        return instantFromMilliseconds(*milliseconds);
    }
    return std::nullopt;
}

// A refusal by the fast path is not yet an error, since it also turns away valid texts such as
// years before 1900. An invalid text is therefore examined by both paths.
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
    // Only the fallback pays for the conversion to UTF-16. Malformed UTF-8 turns into replacement
    // characters, which the ASCII check in formatterDate refuses.
    return formatterDate(QString::fromUtf8(utf8));
}

} // namespace jg
