/*
 * Turns JSON objects and arrays into indented bytes and back, and moves typed fields between
 * records and a QJsonObject, reporting failures as JSONCodingError. On the way out, a double is
 * checked for finiteness when the writer sets it, and encode walks the whole value again before
 * printing. On the way in, bytes pass through parseDocument, a check of the top-level type and
 * then JSONObjectReader, whose getters look the key up first and convert the value second. The
 * conversion helpers take a ValuePlace, so a dotted path is put together only when an error is
 * thrown.
 */
#include "JournalCore/Entries/JSONCoding.h"

#include "JournalCore/Entries/ISO8601.h"

#include <cmath>
#include <QJsonDocument>
#include <QLocale>

namespace jg {

// MARK: - Errors

namespace {
struct CodeRow {
    JSONCodingError::Code code;
    const char* name;
};
// Searched by value, so the order of the rows is free. A new Code needs a row here, or codeName
// gives an empty text for it and the message of what() starts without a name.
constexpr CodeRow codeRows[] = {
    {JSONCodingError::Code::keyNotFound, "keyNotFound"},
    {JSONCodingError::Code::valueNotFound, "valueNotFound"},
    {JSONCodingError::Code::typeMismatch, "typeMismatch"},
    {JSONCodingError::Code::dataCorrupted, "dataCorrupted"},
    {JSONCodingError::Code::invalidValue, "invalidValue"},
};
} // namespace

// The whole message is built once and kept as UTF-8, because what() is noexcept and hands out a
// pointer that must live as long as the exception. An example is "typeMismatch at
// attachments.0.addedAt: Expected a date string"; for the root the " at …" part is left out.
JSONCodingError::JSONCodingError(Code code, QString codingPath, QString description)
    : m_code(code), m_codingPath(std::move(codingPath)), m_description(std::move(description))
{
    // From here on the members are read, not the parameters, which have been moved from.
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

// Goes depth first in key order and stops at the first hit: {"a": [1, inf]} gives "a.1". The call
// below picks the QJsonValue overload, which comes back here for a nested object.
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

std::optional<QString> nonFinitePath(const QJsonValue& value, const QString& path)
{
    // isDouble is true for any JSON number, integers included.
    if (value.isDouble()) {
        return std::isfinite(value.toDouble()) ? std::nullopt : std::optional<QString>(path);
    }
    // The path is passed on unchanged, since the container overloads append the key or index
    // themselves.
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

// QJsonDocument keeps a string without escapes as its UTF-8 and converts it
// when it is read, taking a leading U+FEFF for a byte order mark and dropping
// it, so a record holding such a text would lose it at its next save. The
// character is given as an escape instead, which is read as written; `at`
// gets the offset of each one in `data`.
QByteArray withLeadingFeffEscaped(const QByteArray& data, QList<qsizetype>& at)
{
    // Outside a string a quote followed by the mark is an error either way.
    constexpr QByteArrayView quoteAndMark("\"\xEF\xBB\xBF");
    // The usual case ends here: without a mark the input is returned as it is, and `at` stays
    // empty, so offsets need no correction.
    qsizetype found = data.indexOf(quoteAndMark);
    if (found < 0) {
        return data;
    }
    QByteArray escaped;
    // Each replacement grows the text by three bytes, so the 16 spare bytes cover five of them;
    // with more, the array just grows.
    escaped.reserve(data.size() + 16);
    qsizetype copied = 0;
    for (; found >= 0; found = data.indexOf(quoteAndMark, copied)) {
        // The quote stays and only the three bytes after it are replaced. In the bytes of
        // ["<mark>a"] the quote is at 1 and the mark at 2, so two bytes are copied, the escape is
        // added, 2 is recorded and copying resumes at 5.
        const qsizetype mark = found + 1;
        escaped.append(QByteArrayView(data).sliced(copied, mark - copied));
        escaped.append("\\ufeff");
        at.append(mark);
        copied = mark + 3;
    }
    escaped.append(QByteArrayView(data).sliced(copied));
    return escaped;
}

// An offset in the escaped bytes as an offset in the bytes given.
qsizetype offsetBeforeEscaping(qsizetype offset, const QList<qsizetype>& at)
{
    // The mark takes three bytes in UTF-8 and its escape six, so everything behind a replacement
    // is shifted by three more.
    constexpr qsizetype mark = 3;
    constexpr qsizetype escape = 6;
    qsizetype passed = 0;
    // Relies on `at` being in ascending order, as withLeadingFeffEscaped fills it. With marks at
    // 10 and 20 the escapes start at 10 and 23: offset 18 maps to 15, offset 25 lies inside the
    // second escape and maps to the mark at 20, and offset 30 is behind both and maps to 24.
    for (const qsizetype original : at) {
        // `passed` counts the escapes wholly before this one, each of which moved it three bytes
        // to the right.
        const qsizetype escapedAt = original + passed * (escape - mark);
        if (offset < escapedAt + escape) {
            return offset <= escapedAt ? offset - passed * (escape - mark) : original;
        }
        ++passed;
    }
    return offset - passed * (escape - mark);
}

// Parses the escaped copy but reports the error offset in the caller's own bytes. The path in the
// error is empty because a syntax error belongs to the document and not to a key.
QJsonDocument parseDocument(const QByteArray& data)
{
    QList<qsizetype> escapes;
    const QByteArray escaped = withLeadingFeffEscaped(data, escapes);
    QJsonParseError error{};
    QJsonDocument document = QJsonDocument::fromJson(escaped, &error);
    if (error.error != QJsonParseError::NoError) {
        throw JSONCodingError(JSONCodingError::Code::dataCorrupted, QString(),
                              QStringLiteral("The data is not valid JSON: %1 at offset %2")
                                  .arg(error.errorString())
                                  .arg(offsetBeforeEscaping(error.offset, escapes)));
    }
    return document;
}
} // namespace

QByteArray JSONEncoder::encode(const QJsonObject& object) const
{
    // Must come before toJson, which would not fail on such a number but write null in its place.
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

QJsonObject JSONDecoder::decodeObject(const QByteArray& data) const
{
    const QJsonDocument document = parseDocument(data);
    // Well-formed JSON with an array at the top is a typeMismatch; dataCorrupted is kept for bytes
    // that do not parse.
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

const JSONEncoder& JSONCoding::sharedEncoder()
{
    // A function-local static is initialised on the first call, and C++ makes other threads wait
    // meanwhile, so they all get the same instance.
    static const JSONEncoder shared;
    return shared;
}

const JSONDecoder& JSONCoding::sharedDecoder()
{
    static const JSONDecoder shared;
    return shared;
}

QJsonValue JSONCoding::dateValue(const QDateTime& instant)
{
    // An invalid instant is not refused here; it is stored as the empty text that ISO8601::string
    // gives for it.
    return QJsonValue(ISO8601::string(instant));
}

// The path serves the error alone and has no effect on the value returned.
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
        // The copy refers to the same strings. There is room for one index, so calling item on an
        // item replaces the index instead of nesting it.
        ValuePlace place = *this;
        place.m_index = index;
        return place;
    }

    QString path() const
    {
        // Without a key the parent path is already the full one. Parent "pipeline", key "tags" and
        // index 2 give "pipeline.tags.2".
        QString path = m_key ? JSONCoding::childPath(m_parentPath, *m_key) : m_parentPath;
        if (m_index >= 0) {
            path = JSONCoding::childPath(path, QString::number(m_index));
        }
        return path;
    }

private:
    // Held by reference to avoid a copy for each field, so a place must not outlive the strings it
    // was made from. The callers here build it as a temporary inside the call that uses it.
    const QString& m_parentPath;
    const QString* m_key = nullptr;
    // Negative means that the place is the value itself and not an item of it.
    qsizetype m_index = -1;
};

// Separates two failures: a value that is no string is a typeMismatch, a string the parser cannot
// read is dataCorrupted and is quoted in the message.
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

QString JSONCoding::childPath(const QString& codingPath, const QString& key)
{
    // At the root the key stands alone, without a leading dot. Dots inside a key are not escaped,
    // so a path is meant for reading and cannot be split back into keys with certainty.
    if (codingPath.isEmpty()) {
        return key;
    }
    return codingPath + QLatin1Char('.') + key;
}

// MARK: - Object reader

namespace {
const char* typeName(const QJsonValue& value)
{
    // There is no default label, which lets a compiler warn when a type is not handled.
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

// Being noreturn, it lets the converters below go on after the check as if the type were settled.
[[noreturn]] void throwTypeMismatch(const ValuePlace& place, const char* expected, const QJsonValue& found)
{
    throw JSONCodingError(JSONCodingError::Code::typeMismatch, place.path(),
                          QStringLiteral("Expected %1 but found %2")
                              .arg(QLatin1String(expected), QLatin1String(typeName(found))));
}

qint64 toInt64(const QJsonValue& value, const ValuePlace& place)
{
    if (!value.isDouble()) {
        throwTypeMismatch(place, "an integer", value);
    }
    // toInteger gives its default for a number with a fraction or out of
    // range; only a true zero has both a zero integer and a zero double.
    const qint64 integer = value.toInteger(0);
    // 2.5 gives integer 0 but double 2.5 and is refused, as is 1e300; 0 gives zero for both and
    // passes. A number written as 3.0 has no fraction and reads as 3.
    if (integer == 0 && value.toDouble() != 0.0) {
        throw JSONCodingError(JSONCodingError::Code::dataCorrupted, place.path(),
                              QStringLiteral("The number %1 is not a 64-bit integer")
                                  .arg(QLocale::c().toString(value.toDouble(), 'g', 17)));
    }
    return integer;
}

QString toText(const QJsonValue& value, const ValuePlace& place)
{
    if (!value.isString()) {
        throwTypeMismatch(place, "a string", value);
    }
    return value.toString();
}

// Integers are accepted too, but above 2^53 a double cannot hold each of them, so 9007199254740993
// reads as 9007199254740992.
double toNumber(const QJsonValue& value, const ValuePlace& place)
{
    if (!value.isDouble()) {
        throwTypeMismatch(place, "a number", value);
    }
    return value.toDouble();
}

// Strict: the numbers 0 and 1 or the text "true" are not taken for booleans.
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

// All or nothing: the first item that is not a string throws with its index in the path, such as
// "tags.1". A null item throws as well, since the tolerance for null applies to keys and not to
// items.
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

// The reader keeps its own QJsonObject, which Qt shares implicitly, so the copy is cheap and the
// caller's object may go away.
JSONObjectReader::JSONObjectReader(const QJsonObject& object, QString codingPath)
    : m_object(object), m_codingPath(std::move(codingPath))
{
}

// Says nothing about the type, so a getter can still throw typeMismatch after this returned true.
bool JSONObjectReader::has(const QString& key) const
{
    const auto it = m_object.constFind(key);
    return it != m_object.constEnd() && !it.value().isNull();
}

// Looks the key up once and tells the two kinds of absence apart; the type is left to the caller's
// converter. pathOf is called only on the way to a throw.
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

// Merges a missing key and null into one result, so the optional getters convert only values that
// are really there.
std::optional<QJsonValue> JSONObjectReader::optionalValue(const QString& key) const
{
    const auto it = m_object.constFind(key);
    if (it == m_object.constEnd() || it.value().isNull()) {
        return std::nullopt;
    }
    return it.value();
}

// Lets the recordList template in the header reach toObject, which is local to this source file.
// The path already contains the item's index.
QJsonObject JSONObjectReader::objectItem(const QJsonValue& value, const QString& path)
{
    return toObject(value, ValuePlace(path));
}

void JSONObjectReader::throwCorrupted(const QString& key, const QString& description) const
{
    throw JSONCodingError(JSONCodingError::Code::dataCorrupted, pathOf(key), description);
}

QString JSONObjectReader::requiredString(const QString& key) const
{
    // The required getters share this shape: requiredValue throws for an absent key before the
    // converter can complain about a type. The place gets path and key separately, so a successful
    // read joins no strings.
    return toText(requiredValue(key), ValuePlace(m_codingPath, key));
}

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

// A present but unreadable date throws and is not treated as absent, so a damaged value does not
// pass for a missing one.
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

// Checks only that the value is an array. The items are checked later, for example by recordList
// when it reads each one as an object.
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

// An empty array gives an empty list, which stays distinct from std::nullopt for an absent key.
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
    // numberValue throws before insert runs, so a refused number leaves the object as it was. The
    // check in encode would find it too, but its path starts at the object being encoded and lacks
    // this writer's codingPath.
    m_object.insert(key, JSONCoding::numberValue(value, pathOf(key)));
}

// An empty string counts as present and is written. An absent value does nothing, so it does not
// remove what was set earlier under the same key.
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

// A present false is written; only std::nullopt leaves the key out.
void JSONObjectWriter::setIfPresent(const QString& key, const std::optional<bool>& value)
{
    if (value) {
        m_object.insert(key, *value);
    }
}

void JSONObjectWriter::setDoubleIfPresent(const QString& key, const std::optional<double>& value)
{
    if (value) {
        // Goes through setDouble and not straight to insert, to keep the finiteness check.
        setDouble(key, *value);
    }
}

void JSONObjectWriter::setDateIfPresent(const QString& key, const std::optional<QDateTime>& instant)
{
    if (instant) {
        setDate(key, *instant);
    }
}

// The nested object is taken as it is; a non-finite number inside it is found only when encode
// walks the finished value.
void JSONObjectWriter::setIfPresent(const QString& key, const std::optional<QJsonObject>& value)
{
    if (value) {
        m_object.insert(key, *value);
    }
}

} // namespace jg
