#pragma once

#include "JournalCore/Sync/SyncState.h"

#include <QByteArray>
#include <QByteArrayView>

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
QByteArray encode(const SyncState& state);
SyncState decode(QByteArrayView bytes);
} // namespace SyncStateFile

} // namespace jg
