#pragma once

#include "JournalCore/Sync/SyncState.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <vector>

namespace jg {

// The bytes of "sync-state.json", written and read straight from the
// records: a library of ten thousand entries holds ten thousand records, and
// a document of JSON values built beside them cost more than the file's own
// reading and writing.
//
// The bytes written are exactly those of the shared JSON encoder for
// SyncState::toJson() (indented by four spaces, keys sorted by UTF-16 code
// units, "/" unescaped, the encoder's escapes), because stored files and
// other clients compare them. Reading accepts exactly what the shared decoder
// followed by SyncState::fromJson accepts, and throws JSONCodingError
// otherwise.
namespace SyncStateFile {

// The records of one encoding as it laid them out, kept for the next: a
// record still the same is copied from there instead of rendered again.
// Dates take most of an encoding's time, and a run in step changes no
// record at all, only the time of its end.
class RenderedRecords {
public:
    bool isEmpty() const { return m_records.empty(); }

    struct Record {
        QString id;
        SyncedRecord value;
        // The member "<id>": {...} in m_bytes, without its separator.
        qsizetype begin = 0;
        qsizetype end = 0;
    };

private:
    friend QByteArray encode(const SyncState& state, RenderedRecords& rendered);

    // The encoded file the records were rendered into.
    QByteArray m_bytes;
    // In id order.
    std::vector<Record> m_records;
    // The storage of the encoding before, kept for the next one: a first
    // upload saves a file of megabytes every few dozen entries, and memory
    // fresh from the system each time cost more than the copying.
    QByteArray m_spareBytes;
    std::vector<Record> m_spareRecords;
};

QByteArray encode(const SyncState& state);
// As encode(state), copying what `rendered` holds of every record that is
// unchanged, and leaving this encoding's records there for the next.
QByteArray encode(const SyncState& state, RenderedRecords& rendered);
SyncState decode(QByteArrayView bytes);
} // namespace SyncStateFile

} // namespace jg
