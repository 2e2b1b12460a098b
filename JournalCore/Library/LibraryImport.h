#pragma once

#include "JournalCore/Entries/Entry.h"

#include <functional>
#include <optional>
#include <QDateTime>
#include <QString>

namespace jg {

class EntryStore;

// The one way an audio file becomes a new voice entry: the recording stop,
// the recovery pass, inbound capture and the command-line import all go
// through here, so every voice entry carries the SHA-256 of its audio.
namespace LibraryImport {

// What an import reads from its surroundings. The defaults are the real
// thing; tests replace single parts.
struct Environment {
    // The time the checksum update is stamped with; empty means the current UTC time.
    std::function<QDateTime()> now;
    // The digest of a stored audio file; empty means FileDigest::sha256.
    std::function<QString(const QString& fileURL)> sha256;
};

// Imports the file into `store` as "audio.m4a" of a new voice entry (moved
// with `move`, else copied), then stores the audio's SHA-256 in the entry.
// Throws only what the store's import throws, after the store has undone its
// own partial work. When the digest cannot be computed or stored, the entry
// is returned as the store made it (revision 1, no checksum); otherwise the
// returned entry is the updated one (revision 2).
Entry importAudio(EntryStore& store, const QString& sourcePath, const QDateTime& createdAt, double duration,
                  bool move, const std::optional<QString>& client, const Environment& environment = {});

// Stores the SHA-256 of the entry's audio in it when it has none (an import
// cut off between making the entry and storing its checksum). Returns the
// entry as stored, or as given when the digest cannot be computed or stored.
Entry completeChecksum(EntryStore& store, const Entry& entry, const Environment& environment = {});

// The voice entry that an earlier import of a recording made: created in the
// same second as `createdAt`, with audio whose SHA-256 is `sha256` (its
// stored checksum, else the digest of its file). Without a digest to compare,
// the first voice entry of that second is taken. Nothing when none is found.
std::optional<Entry> findImported(EntryStore& store, const QDateTime& createdAt,
                                  const std::optional<QString>& sha256, const Environment& environment = {});

} // namespace LibraryImport

} // namespace jg
