#pragma once

#include <optional>
#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>

namespace jg {

// The usage answer of the managed cloud; all three fields are required.
struct CloudUsage {
    qint64 bytesUsed = 0;
    qint64 bytesIncluded = 0;
    qint64 objects = 0;

    QJsonObject toJSON() const;
    // Nothing when a field is missing or not a whole number.
    static std::optional<CloudUsage> fromJSON(const QByteArray& json);

    // A JSON number that is a whole 64-bit integer; the cloud's wire records
    // take their counts and sizes through it.
    static std::optional<qint64> wholeNumber(const QJsonValue& value);

    bool operator==(const CloudUsage&) const = default;
};

} // namespace jg
