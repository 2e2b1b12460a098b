/*
 * Turns the cloud account's usage record into JSON and back. Both directions share the same three
 * keys, and reading is all or nothing: each field passes through wholeNumber, and one bad field
 * discards the record.
 */
#include "JournalServices/Cloud/CloudUsage.h"

#include <QJsonDocument>

namespace jg {

std::optional<qint64> CloudUsage::wholeNumber(const QJsonValue& value)
{
    if (!value.isDouble()) {
        return std::nullopt;
    }
    // toInteger gives its default for a fraction or a number out of range;
    // only a true zero gives zero with both defaults.
    const qint64 number = value.toInteger(0);
    // For 2.5 the two calls give 0 and 1, so it is refused; for 7 both give 7. Negative whole
    // numbers pass.
    if (number != value.toInteger(1)) {
        return std::nullopt;
    }
    return number;
}

QJsonObject CloudUsage::toJSON() const
{
    return QJsonObject{{QStringLiteral("bytesUsed"), bytesUsed},
                       {QStringLiteral("bytesIncluded"), bytesIncluded},
                       {QStringLiteral("objects"), objects}};
}

std::optional<CloudUsage> CloudUsage::fromJSON(const QByteArray& json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    // Text that does not parse gives a null document, so it ends here too.
    if (!document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    const std::optional<qint64> used = wholeNumber(object.value(QStringLiteral("bytesUsed")));
    const std::optional<qint64> included = wholeNumber(object.value(QStringLiteral("bytesIncluded")));
    const std::optional<qint64> count = wholeNumber(object.value(QStringLiteral("objects")));
    // A missing key reads as undefined, which wholeNumber has already refused.
    if (!used || !included || !count) {
        return std::nullopt;
    }
    return CloudUsage{*used, *included, *count};
}

} // namespace jg
