#pragma once

#include "JournalCore/Tags/ReplaceCounts.h"
#include "JournalCore/Tags/ReplaceField.h"
#include "JournalCore/Tags/ReplaceQuery.h"

#include <optional>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

namespace jg {

// Context around one match, each part flattened onto one line.
struct ReplaceSnippet {
    ReplaceField field;
    // Starts with "…" when cut.
    QString before;
    // The matched text as stored, in its own case.
    QString match;
    // Ends with "…" when cut.
    QString after;

    bool operator==(const ReplaceSnippet&) const = default;
    QJsonObject toJson() const;

    QString text() const { return before + match + after; }
    // Where `match` lies in text(), in characters (grapheme clusters).
    struct CharacterRange {
        qsizetype start = 0;
        qsizetype length = 0;
        bool operator==(const CharacterRange&) const = default;
    };
    CharacterRange matchRange() const;
};

// The preview of one replace: which entries match, how often in which field.
struct ReplacePlan {
    // One entry with at least one match.
    struct Item {
        QString id;
        QDateTime createdAt;
        // The entry's display title (the fallback title for a blank one).
        QString title;
        bool isTyped = false;
        // The raw transcript is the text the entry shows.
        bool rawIsText = false;
        ReplaceCounts counts;
        std::optional<ReplaceSnippet> snippet;

        bool operator==(const Item&) const = default;
        QJsonObject toJson() const;
        qint64 matchCount() const;
    };

    ReplaceQuery query;
    // Newest first; equal creation times by id, larger first.
    QList<Item> items;

    bool operator==(const ReplacePlan&) const = default;
    QJsonObject toJson() const;

    qint64 totalMatches() const;
    qint64 entryCount() const { return items.size(); }
    // The matches of the items whose id is in `ids`.
    qint64 matches(const QSet<QString>& ids) const;
};

// What one replaced entry needs for its undo.
struct ReplaceUndoRecord {
    QString id;
    // Each changed field exactly as it was stored before the replace.
    QMap<ReplaceField, QString> before;
    // Each changed field as the replace saved it.
    QMap<ReplaceField, QString> after;
    // The entry's revision as the replace saved it.
    qint64 revision = 0;

    bool operator==(const ReplaceUndoRecord&) const = default;
    QJsonObject toJson() const;
    // Throws JSONCodingError for a record that is not one.
    static ReplaceUndoRecord fromJson(const QJsonObject& object);
};

// The outcome of a replace or an undo, entry by entry.
struct ReplaceResult {
    // Always 0 for an undo.
    qint64 replacedMatches = 0;
    QStringList changedIDs;
    // Nothing (left) to change: deleted, in processing, no longer matching,
    // gone; in processing order.
    QStringList skippedIDs;
    // One "<id>: <description>" per entry whose load or save failed.
    QStringList failures;
    // One per changed entry, in the order of changedIDs; empty for an undo.
    QList<ReplaceUndoRecord> undo;

    bool operator==(const ReplaceResult&) const = default;
    QJsonObject toJson() const;

    qint64 changedEntries() const { return changedIDs.size(); }
};

} // namespace jg
