#pragma once

#include "JournalCore/Tags/TagOperation.h"

#include <QJsonObject>
#include <QStringList>

namespace jg {

// What one run of a tag operation did.
struct TagChangeReport {
    TagOperation operation;
    // Live entries that carried a source name when the run was planned.
    qint64 matched = 0;
    // Entries written, in writing order; empty for a dry run.
    QStringList touchedIDs;
    // Matched entries whose tag list the operation changes, in listing order.
    QStringList affectedIDs;
    // "<id>: <description>" for each entry that could not be loaded or saved.
    QStringList failures;
    bool dryRun = false;

    qint64 touched() const { return touchedIDs.size(); }

    bool operator==(const TagChangeReport&) const = default;
    QJsonObject toJson() const;
};

} // namespace jg
