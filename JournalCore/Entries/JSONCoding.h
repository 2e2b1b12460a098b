#pragma once

#include <exception>
#include <optional>
#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace jg {

// A JSON file or value that could not be written or read. The code is stable
// and meant for programs; the description is meant for the log. Records read
// with `JSONObjectReader` report the dotted path of the failing key.
class JSONCodingError : public std::exception {
public:
    enum class Code {
        keyNotFound,   // a required key is missing
        valueNotFound, // a required key holds JSON null
        typeMismatch,  // a value of the wrong JSON type
        dataCorrupted, // unreadable bytes, unknown enumeration text, bad date text
        invalidValue,  // writing: a value JSON cannot hold (non-finite number)
    };

    JSONCodingError(Code code, QString codingPath, QString description);

    Code code() const { return m_code; }
    // "keyNotFound", "valueNotFound", "typeMismatch", "dataCorrupted", "invalidValue".
    QString codeName() const;
    // Dotted path of the value inside the document ("pipeline.stage", "attachments.0.addedAt"); empty for the
    // root.
    const QString& codingPath() const { return m_codingPath; }
    const QString& description() const { return m_description; }

    const char* what() const noexcept override { return m_what.constData(); }

private:
    Code m_code;
    QString m_codingPath;
    QString m_description;
    QByteArray m_what;
};

// The one JSON writer configuration: indented, keys in ascending order, "/"
// left unescaped, UTF-8, and a non-finite number anywhere in the value refused
// with `JSONCodingError::Code::invalidValue` (Qt would silently write null).
class JSONEncoder {
public:
    QByteArray encode(const QJsonObject& object) const;
    QByteArray encode(const QJsonArray& array) const;
};

// The one JSON reader configuration: the document must parse as a whole;
// anything else is `dataCorrupted`. Records then read their fields with
// `JSONObjectReader`, which applies the tolerant rules for optional keys.
class JSONDecoder {
public:
    QJsonObject decodeObject(const QByteArray& data) const;
    QJsonArray decodeArray(const QByteArray& data) const;
};

namespace JSONCoding {
// Fresh writer and reader, owned by the caller.
JSONEncoder encoder();
JSONDecoder decoder();
// The shared instances, created once; they hold no mutable state and are safe
// to use from any number of threads at once.
const JSONEncoder& sharedEncoder();
const JSONDecoder& sharedDecoder();

// A record type T with `QJsonObject toJson() const` and
// `static T fromJson(const QJsonObject&, const QString& codingPath)`.
template <class T> QByteArray encode(const T& record)
{
    return sharedEncoder().encode(record.toJson());
}
template <class T> T decode(const QByteArray& data)
{
    return T::fromJson(sharedDecoder().decodeObject(data), QString());
}

// An instant as it is stored: the ISO-8601 text of `ISO8601::string`.
QJsonValue dateValue(const QDateTime& instant);
// A number as it is stored; throws `invalidValue` for NaN and infinities.
QJsonValue numberValue(double value, const QString& codingPath = QString());
// Reads an instant from a JSON value: it must be a string (`typeMismatch`
// otherwise) that the fast or the fallback ISO-8601 parser reads
// (`dataCorrupted` with "Invalid ISO-8601 date: <text>" otherwise).
QDateTime dateFromValue(const QJsonValue& value, const QString& codingPath = QString());
// Joins a path and a key: ("pipeline", "stage") -> "pipeline.stage".
QString childPath(const QString& codingPath, const QString& key);
} // namespace JSONCoding

// Reads the fields of one JSON object. A missing key and JSON null both count
// as absent: `optional…` gives std::nullopt, `required…` throws `keyNotFound`
// or `valueNotFound`. A present value of the wrong type throws `typeMismatch`
// in both. Keys nobody asks for are simply ignored.
class JSONObjectReader {
public:
    explicit JSONObjectReader(const QJsonObject& object, QString codingPath = QString());

    const QJsonObject& object() const { return m_object; }
    const QString& codingPath() const { return m_codingPath; }
    QString pathOf(const QString& key) const { return JSONCoding::childPath(m_codingPath, key); }

    bool has(const QString& key) const; // present and not null

    QString requiredString(const QString& key) const;
    std::optional<QString> optionalString(const QString& key) const;
    qint64 requiredInt(const QString& key) const;
    std::optional<qint64> optionalInt(const QString& key) const;
    double requiredDouble(const QString& key) const;
    std::optional<double> optionalDouble(const QString& key) const;
    bool requiredBool(const QString& key) const;
    std::optional<bool> optionalBool(const QString& key) const;
    QDateTime requiredDate(const QString& key) const;
    std::optional<QDateTime> optionalDate(const QString& key) const;
    QJsonObject requiredObject(const QString& key) const;
    std::optional<QJsonObject> optionalObject(const QString& key) const;
    QJsonArray requiredArray(const QString& key) const;
    std::optional<QJsonArray> optionalArray(const QString& key) const;
    QStringList requiredStringList(const QString& key) const;
    std::optional<QStringList> optionalStringList(const QString& key) const;

    // A nested record: T::fromJson(object, path).
    template <class T> T requiredRecord(const QString& key) const
    {
        return T::fromJson(requiredObject(key), pathOf(key));
    }
    template <class T> std::optional<T> optionalRecord(const QString& key) const
    {
        if (auto nested = optionalObject(key)) {
            return T::fromJson(*nested, pathOf(key));
        }
        return std::nullopt;
    }
    // A list of nested records, each an object.
    template <class T> QList<T> recordList(const QJsonArray& array, const QString& key) const
    {
        QList<T> records;
        records.reserve(array.size());
        const QString path = pathOf(key);
        for (qsizetype i = 0; i < array.size(); ++i) {
            const QString itemPath = JSONCoding::childPath(path, QString::number(i));
            records.append(T::fromJson(objectItem(array.at(i), itemPath), itemPath));
        }
        return records;
    }

    // Failures of a value that is present but not acceptable (unknown
    // enumeration text and the like).
    [[noreturn]] void throwCorrupted(const QString& key, const QString& description) const;

private:
    // The value of a present, non-null key; throws for missing or null.
    QJsonValue requiredValue(const QString& key) const;
    std::optional<QJsonValue> optionalValue(const QString& key) const;
    static QJsonObject objectItem(const QJsonValue& value, const QString& path);

    QJsonObject m_object;
    QString m_codingPath;
};

// Builds one JSON object for writing. Optional values are left out when
// absent, never written as null; doubles are checked for finiteness here so
// the error names the key.
class JSONObjectWriter {
public:
    explicit JSONObjectWriter(QString codingPath = QString()) : m_codingPath(std::move(codingPath)) {}

    void set(const QString& key, const QString& value) { m_object.insert(key, value); }
    void set(const QString& key, const char* value) { m_object.insert(key, QString::fromUtf8(value)); }
    void set(const QString& key, qint64 value) { m_object.insert(key, value); }
    void set(const QString& key, bool value) { m_object.insert(key, value); }
    void set(const QString& key, const QJsonValue& value) { m_object.insert(key, value); }
    void set(const QString& key, const QJsonObject& value) { m_object.insert(key, value); }
    void set(const QString& key, const QJsonArray& value) { m_object.insert(key, value); }
    void set(const QString& key, const QStringList& value)
    {
        m_object.insert(key, QJsonArray::fromStringList(value));
    }
    void setDouble(const QString& key, double value);
    void setDate(const QString& key, const QDateTime& instant)
    {
        m_object.insert(key, JSONCoding::dateValue(instant));
    }

    void setIfPresent(const QString& key, const std::optional<QString>& value);
    void setIfPresent(const QString& key, const std::optional<qint64>& value);
    void setIfPresent(const QString& key, const std::optional<bool>& value);
    void setDoubleIfPresent(const QString& key, const std::optional<double>& value);
    void setDateIfPresent(const QString& key, const std::optional<QDateTime>& instant);
    void setIfPresent(const QString& key, const std::optional<QJsonObject>& value);

    QString pathOf(const QString& key) const { return JSONCoding::childPath(m_codingPath, key); }
    const QJsonObject& object() const { return m_object; }

private:
    QString m_codingPath;
    QJsonObject m_object;
};

} // namespace jg
