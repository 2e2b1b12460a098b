// Replace and undo across entries: one locked update of the store per entry,
// every outcome reported in the result.
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Tags/TextReplace.h"

#include <exception>
#include <QSet>

namespace jg::TextReplace {

namespace {

// Thrown inside one entry's update to leave it unwritten and count it as
// skipped: nothing (left) to change there. Never leaves this file.
struct Unchanged {};

// Sorts what one entry's update threw: skipped or a failure line.
void noteError(const QString& id, const std::exception_ptr& error, ReplaceResult& result)
{
    // Rethrowing lets the catch clauses sort the error by type. The last one takes whatever is
    // left, so one entry's error does not end the caller's loop.
    try {
        std::rethrow_exception(error);
    } catch (const Unchanged&) {
        result.skippedIDs.append(id);
    } catch (const JournalError& journalError) {
        // An entry that is gone has nothing left to change, so it counts as skipped, not failed.
        if (journalError.kind() == JournalError::Kind::entryNotFound) {
            result.skippedIDs.append(id);
        } else {
            result.failures.append(id + QStringLiteral(": ") + journalError.errorDescription());
        }
    } catch (...) {
        result.failures.append(id + QStringLiteral(": ") + JournalError::userText(std::current_exception()));
    }
}

// Unicode text equality: canonically equivalent spellings are equal, and
// an absent value equals only an absent one.
bool sameText(const std::optional<QString>& a, const std::optional<QString>& b)
{
    if (!a || !b) {
        return !a && !b;
    }
    // The plain comparison comes first, so identical texts are not normalised.
    return *a == *b || nfc(*a) == nfc(*b);
}

} // namespace

// Entries are handled one by one, and an error in one leaves the results of the others standing.
// The callback given to the store does the matching and leaves by throwing when there is nothing
// to write.
ReplaceResult apply(const ReplaceQuery& query, const QStringList& ids, EntryStore& store,
                    const QDateTime& now)
{
    ReplaceResult result;
    if (query.find.isEmpty()) {
        result.skippedIDs = ids;
        return result;
    }
    const Folded find(nfc(query.find), query.matchCase);
    QSet<QString> seen;
    for (const QString& id : ids) {
        // A repeated id must not run twice, as the second pass would match its own output:
        // replacing "a" with "aa" would turn "a" into "aa" and then "aaaa".
        if (seen.contains(id)) {
            continue;
        }
        seen.insert(id);
        qint64 replaced = 0;
        QMap<ReplaceField, QString> before;
        try {
            const Entry saved = store.update(id, now, [&](Entry& entry) {
                // Both variables live outside the callback, so it clears them itself and its
                // totals describe just the run that gets saved.
                replaced = 0;
                before.clear();
                if (!isEligible(entry)) {
                    throw Unchanged();
                }
                for (const ReplaceField field : ReplaceFields::searched(query, entry)) {
                    const std::optional<QString> value = ReplaceFields::value(field, entry);
                    if (!value || value->isEmpty()) {
                        continue;
                    }
                    const Replaced changed = replacing(find, query.replacement, *value, query.wholeWords);
                    // Fields without a match are neither assigned nor recorded, so undo leaves
                    // them alone.
                    if (changed.count > 0) {
                        before.insert(field, *value);
                        replaced += changed.count;
                        ReplaceFields::assign(field, entry, changed.text);
                    }
                }
                if (replaced == 0) {
                    throw Unchanged();
                }
            });
            // Built from the entry the store returned, not from the replaced text, so `after`
            // holds what the entry had once saved. A field without a value there gets no `after`
            // item, which undo reads as absent.
            ReplaceUndoRecord record{id, before, {}, saved.revision};
            for (auto it = before.begin(); it != before.end(); ++it) {
                if (const std::optional<QString> after = ReplaceFields::value(it.key(), saved)) {
                    record.after.insert(it.key(), *after);
                }
            }
            // Reached only when the update has returned, so matches in an entry that failed to
            // save are not counted.
            result.replacedMatches += replaced;
            result.changedIDs.append(id);
            result.undo.append(record);
        } catch (...) {
            noteError(id, std::current_exception(), result);
        }
    }
    return result;
}

// Puts back the `before` texts under the same skip and failure rules as `apply`. The result
// carries no match count and no undo records of its own.
ReplaceResult undo(const QList<ReplaceUndoRecord>& records, EntryStore& store, const QDateTime& now)
{
    ReplaceResult result;
    for (const ReplaceUndoRecord& record : records) {
        try {
            store.update(record.id, now, [&record](Entry& entry) {
                if (entry.deleted) {
                    throw Unchanged();
                }
                int restored = 0;
                for (auto it = record.before.begin(); it != record.before.end(); ++it) {
                    const std::optional<QString> saved =
                        record.after.contains(it.key()) ? std::optional<QString>(record.after.value(it.key()))
                                                        : std::nullopt;
                    // A field is restored only while it still holds what the replace left. With
                    // "teh" replaced by "the", a field still reading "the" returns to "teh", while
                    // one since edited to "then" is kept. Fields are judged separately, so an
                    // entry may be restored in part and still count as changed.
                    if (sameText(ReplaceFields::value(it.key(), entry), saved)) {
                        ReplaceFields::assign(it.key(), entry, it.value());
                        ++restored;
                    }
                }
                if (restored == 0) {
                    throw Unchanged();
                }
            });
            result.changedIDs.append(record.id);
        } catch (...) {
            noteError(record.id, std::current_exception(), result);
        }
    }
    return result;
}

} // namespace jg::TextReplace
