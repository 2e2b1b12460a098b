#pragma once

#include "JournalCore/Files/FileSystemCalls.h"

#include <QLatin1String>
#include <QList>
#include <QString>

namespace jg {

class EntryStore;

// The entries a run is creating that the import index file does not hold yet:
// "<library>/imports/index.journal", one line per entry ("<entry id>
// <percent-encoded import key>"), appended and flushed to disk before the
// entry is made. A run cut off between two saves of the index thus leaves a
// record of every entry it made, and the next plan or run finds them
// (ImportIndex::load reads the journal with the index). A record whose entry
// never came into place names no entry and counts for nothing. The run's next
// save of the index takes everything in and removes the journal.
class ImportIndexJournal final {
public:
    static constexpr QLatin1String fileName{"index.journal"};

    struct Record {
        QString key;
        QString entryID;

        bool operator==(const Record&) const = default;
    };

    // "<library root>/imports/index.journal".
    static QString url(const EntryStore& store);

    // The records in the order they were written; nothing without a journal.
    // A line a crash cut short, or any other line that does not read as a
    // record, is passed over. Throws JournalError::storage when the file is
    // there but cannot be read now.
    static QList<Record> read(const EntryStore& store,
                              const FileSystemCalls& calls = FileSystemCalls::posix());

    // Opens nothing until the first append.
    ImportIndexJournal(const EntryStore& store, const FileSystemCalls& calls);
    ~ImportIndexJournal();

    ImportIndexJournal(const ImportIndexJournal&) = delete;
    ImportIndexJournal& operator=(const ImportIndexJournal&) = delete;

    // Appends the record and flushes it to disk; a new journal's folder is
    // flushed too. Throws JournalError::storage; a line cut short by the
    // failure is passed over by read().
    void append(const QString& key, const QString& entryID);

    // Removes the journal (once the index file holds all it says). Throws
    // JournalError::storage.
    void remove();

private:
    void open();
    void close();

    QString m_path;
    const FileSystemCalls& m_calls;
    int m_descriptor = -1;
    // Whether the next line must start on a line of its own: the file held
    // something when it was opened, perhaps a line a crash cut short.
    bool m_startsLine = false;
};

} // namespace jg
