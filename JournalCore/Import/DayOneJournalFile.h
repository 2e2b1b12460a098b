#pragma once

#include "JournalCore/Import/ImportFiles.h"

#include <array>
#include <functional>
#include <optional>
#include <QJsonObject>

namespace jg::DayOneImporter {

// What the reader takes of one entry object: the values of the keys it
// reads, and how many media of each kind it cannot import the entry lists.
struct EntryObject {
    // The keys whose arrays are only counted, in the order of `unsupported`.
    static constexpr const char* unsupportedKeys[] = {"videos", "pdfAttachments", "pdfs"};

    QJsonObject values;
    // Elements of each of `unsupportedKeys`; 0 where the key holds no array.
    std::array<qsizetype, std::size(unsupportedKeys)> unsupported{};

    // All of an object the general JSON reader built.
    static EntryObject of(const QJsonObject& object);
};

// One JSON file of a Day One export, read from its mapped bytes an entry at
// a time: memory follows the largest entry, not the file. The file is first
// read whole without keeping anything, so that it is taken exactly when the
// general JSON reader would take it (a top-level object whose last "entries"
// key holds an array of objects), and its entries are counted before any is
// kept. Each entry then keeps only the keys the reader uses, and within them
// only what it looks at: a value of another type than the reader expects
// stays a value of that type with nothing in it, and the media that cannot be
// imported are only counted. The pages read are handed back as reading
// passes them.
class JournalFile {
public:
    explicit JournalFile(ImportFiles::MappedFile& file);

    // Whether the file holds an "entries" array of objects; reads it whole.
    bool findEntries();
    // Entries of the array `findEntries` found.
    qsizetype entryCount() const { return m_entryCount; }
    // Each entry of that array in turn, numbered from 1.
    void readEntries(const std::function<void(const EntryObject& entry, qsizetype number)>& onEntry);

private:
    ImportFiles::MappedFile& m_file;
    std::optional<qsizetype> m_entriesOffset;
    qsizetype m_entryCount = 0;
};

} // namespace jg::DayOneImporter
