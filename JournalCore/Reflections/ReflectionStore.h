#pragma once

#include "JournalCore/Reflections/Reflection.h"

#include <optional>
#include <QList>
#include <QSet>
#include <QString>

namespace jg {

// The weekly reflections of one library on disk: for every week
// "reflections/<week id>.json" with the record and "reflections/<week id>.md"
// with its readable copy. Holds nothing but its folder: no cache and no lock.
// Each file is replaced whole, so a reader sees the old or the new version;
// two writers of one week do not wait for each other (the controller writes
// one week at a time, and the library lock keeps other processes out).
// Callable from any thread.
class ReflectionStore {
public:
    static constexpr QLatin1StringView folderName{"reflections"};
    // A reflection is a few kilobytes; a file far larger than any of them
    // is not read at all.
    static constexpr qint64 maxFileBytes = 1024 * 1024;

    // Touches no file.
    explicit ReflectionStore(const QString& libraryRoot);

    const QString& folderURL() const { return m_folderURL; }
    // The two files of `id`; the id is not checked.
    QString jsonURL(const QString& id) const;
    QString markdownURL(const QString& id) const;

    // Writes the record as it is: JSON first, then Markdown, each durably and
    // without a backup copy; the folder is made when missing. Throws
    // JournalError::storage "Invalid reflection id: <id>" for an id that is
    // not a well-formed week id (nothing written), and the errors of the
    // writes; after a failed Markdown write the new JSON stays.
    void save(const Reflection& reflection) const;
    // Stores a freshly written reflection as the next revision of its week and
    // gives back what was stored. A stored file that no longer reads is moved
    // into quarantine first, never written over; one that exists but cannot
    // be read right now fails the save with its storage error.
    Reflection saveGenerated(const Reflection& reflection, const QDateTime& now) const;

    // The record of `id`, recovered from its backup copy when the file is
    // broken; nothing for an id that is not well-formed, a missing file, one
    // that does not read or that holds another week. Never throws.
    std::optional<Reflection> load(const QString& id) const;
    // Every readable stored record, newest week first. Never throws.
    QList<Reflection> all() const;
    // The weeks stored, from the file names alone. Never throws.
    QSet<QString> ids() const;

private:
    // The stems of the well-formed "<id>.json" names in the folder, in the
    // listing's order; empty when the folder cannot be listed.
    QStringList storedIDs() const;
    // Reads `id` with backup recovery; throws a storage error when a file
    // exists but cannot be read.
    std::optional<Reflection> read(const QString& id) const;

    QString m_folderURL;
};

} // namespace jg
