/*
 * Importing runs in two steps: the store makes the entry with its audio, then the audio is hashed
 * and the digest written in by a second store update. A std::exception from the hashing or from
 * that update is swallowed, which leaves a usable entry without a checksum. The second step can be
 * run again later on such an entry, and the lookup compares digests to recognise a recording that
 * is already in the store.
 */
#include "JournalCore/Library/LibraryImport.h"

#include "JournalCore/Files/FileDigest.h"
#include "JournalCore/Library/EntryStore.h"

#include <exception>

namespace jg::LibraryImport {

namespace {

// The checksum of the entry's stored audio, or nothing when the file cannot
// be found or read: a missing checksum is filled in later, a lost import is not.
std::optional<QString> storedAudioDigest(EntryStore& store, const Entry& entry,
                                         const Environment& environment)
{
    try {
        const QString audioURL = store.audioURL(entry);
        return environment.sha256 ? environment.sha256(audioURL) : FileDigest::sha256(audioURL);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

Entry importAudio(EntryStore& store, const QString& sourcePath, const QDateTime& createdAt, double duration,
                  bool move, const std::optional<QString>& client, const Environment& environment)
{
    return completeChecksum(store, store.importAudio(sourcePath, createdAt, duration, move, client),
                            environment);
}

Entry completeChecksum(EntryStore& store, const Entry& entry, const Environment& environment)
{
    // An entry that already has a digest returns here, so repeating the call neither hashes the
    // file nor updates the store again.
    if (!entry.audio || entry.audio->sha256) {
        return entry;
    }
    const std::optional<QString> digest = storedAudioDigest(store, entry, environment);
    if (!digest) {
        return entry;
    }
    const QDateTime now = environment.now ? environment.now() : QDateTime::currentDateTimeUtc();
    try {
        return store.update(entry.id, now, [&](Entry& stored) {
            // Checked again because this is the store's entry, while the test above saw only the
            // caller's copy.
            if (stored.audio) {
                stored.audio->sha256 = *digest;
            }
        });
    } catch (const std::exception&) {
        // The entry and its audio are safely stored; only the checksum is missing.
        return entry;
    }
}

std::optional<Entry> findImported(EntryStore& store, const QDateTime& createdAt,
                                  const std::optional<QString>& sha256, const Environment& environment)
{
    // Whole seconds are compared: 10:00:05.200 matches 10:00:05.900 but not 10:00:06.000.
    const qint64 second = createdAt.toSecsSinceEpoch();
    for (const Entry& entry : store.listAll(true)) {
        if (entry.source != EntrySource::voice || !entry.audio ||
            entry.createdAt.toSecsSinceEpoch() != second) {
            continue;
        }
        if (!sha256) {
            return entry;
        }
        // A digest computed here is used for the comparison only and not written to the entry.
        const std::optional<QString> digest =
            entry.audio->sha256 ? entry.audio->sha256 : storedAudioDigest(store, entry, environment);
        // `sha256` has a value by now, so an entry whose audio could not be hashed compares
        // unequal and the search goes on.
        if (digest == sha256) {
            return entry;
        }
    }
    return std::nullopt;
}

} // namespace jg::LibraryImport
