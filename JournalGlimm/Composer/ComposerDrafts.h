#pragma once

#include <optional>
#include <QDateTime>
#include <QString>

namespace jg {

// Where the composer keeps the text the user has typed but not saved, so it
// survives closing the sheet, quitting and a crash. One per open library.
//
// Writes are queued and run in the order they were made on a thread of the
// store's own, so typing never waits on the disk; every other operation
// waits for the writes queued before it. Nothing here reports a failure: a
// draft that cannot be written is logged by the store and the previous one
// stays.
class ComposerDrafts {
public:
    struct Draft {
        QString text;
        // The date the entry will carry; none when the draft was saved
        // without one.
        std::optional<QDateTime> date;
        // When the draft reached the disk.
        QDateTime savedAt;

        bool operator==(const Draft&) const = default;
    };

    virtual ~ComposerDrafts() = default;

    // Queues a write of the draft and returns at once.
    virtual void save(const QString& text, const std::optional<QDateTime>& date) = 0;
    // Returns once every write queued before it has reached the disk.
    virtual void flush() = 0;
    // The saved draft after the queued writes; none when there is no
    // readable draft.
    virtual std::optional<Draft> load() = 0;
    // Deletes the saved draft after the queued writes.
    virtual void remove() = 0;
    // Whether a draft is saved, after the queued writes.
    virtual bool exists() = 0;
    // When the saved draft was written; none without one.
    virtual std::optional<QDateTime> savedAt() = 0;
};

} // namespace jg
