/*
 * Writes the report of a tag run as one JSON object; dryRun is included because an empty
 * touchedIDs alone would not tell a preview from a run that wrote nothing.
 */
#include "JournalCore/Tags/TagChangeReport.h"

#include <QJsonArray>

namespace jg {

QJsonObject TagChangeReport::toJson() const
{
    return QJsonObject{
        {QStringLiteral("operation"), operation.toJson()},
        {QStringLiteral("matched"), matched},
        {QStringLiteral("touchedIDs"), QJsonArray::fromStringList(touchedIDs)},
        {QStringLiteral("affectedIDs"), QJsonArray::fromStringList(affectedIDs)},
        {QStringLiteral("failures"), QJsonArray::fromStringList(failures)},
        {QStringLiteral("dryRun"), dryRun},
    };
}

} // namespace jg
