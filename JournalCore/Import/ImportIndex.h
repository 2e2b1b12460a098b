#pragma once

#include "JournalCore/Files/FileSystemCalls.h"
#include "JournalCore/Import/ImportModel.h"

#include <optional>
#include <QJsonObject>
#include <QLatin1String>
#include <QMap>
#include <QString>

namespace jg {

class EntryStore;
struct ImportIndexLoad;

// Which exported entries a library has imported, and into which entries: the
// import key of each item (ImportItem::key) maps to the id of the entry made
// from it. Kept in "<library>/imports/index.json", written durably with the
// previous version as "index.json.bak". A plain value without a lock: each
// plan or run loads its own copy; the run is its only writer, and one import
// runs at a time.
struct ImportIndex {
    static constexpr QLatin1String folderName{"imports"};
    static constexpr QLatin1String fileName{"index.json"};

    // The layout of the file; 1 for an index made fresh. A loaded value is
    // carried through and written back unchanged.
    qint64 schemaVersion = 1;
    // Import key to entry id. Keys are only ever added or re-pointed.
    QMap<QString, QString> items;

    // "<library root>/imports/index.json".
    static QString url(const EntryStore& store);

    // The library's index, with the entries its journal (ImportIndexJournal)
    // records since the index was last saved; a fresh empty one when there
    // is none. A damaged
    // file is replaced from a good backup; without one it is moved into
    // "imports/.corrupt/" so that it never becomes the backup, and the result
    // says so (also on the loads after, until an index is saved again). A
    // read error other than a missing file is reported the same way and
    // touches nothing. Writes nothing else; never throws.
    static ImportIndexLoad load(const EntryStore& store,
                                const FileSystemCalls& calls = FileSystemCalls::posix());

    // Writes this index into the store's library, keeping the previous file
    // as the backup. Throws the encoding or write error; the file on disk is
    // then the previous one.
    void save(const EntryStore& store, const FileSystemCalls& calls = FileSystemCalls::posix()) const;

    // The id recorded for `key` when that entry's record (or its backup) is
    // still on disk, deleted or not; nothing otherwise, and nothing for a
    // recorded text that is not an entry id.
    std::optional<QString> importedEntryID(const QString& key, const EntryStore& store) const;

    // Both keys are required; a value of the wrong type (a fraction for the
    // version, anything but a text in "items") is refused with
    // JSONCodingError. Other keys are ignored.
    QJsonObject toJson() const;
    static ImportIndex fromJson(const QJsonObject& object, const QString& codingPath = QString());

    bool operator==(const ImportIndex&) const = default;
};

// What ImportIndex::load found: the index, and the problem to start a plan or
// a run with when the file (and its backup) could not be read. Then `index`
// is empty, and an import may create entries that were imported before.
struct ImportIndexLoad {
    ImportIndex index;
    std::optional<ImportProblem> problem;
    // The records read from the journal: until the index is saved again they
    // exist nowhere else.
    qint64 journalRecords = 0;
};

} // namespace jg
