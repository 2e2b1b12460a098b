#include "JournalGlimm/Recording/LibraryImport.h"

#include "JournalCore/Library/EntryStore.h"
#include "JournalServices/Speech/AudioFileInfo.h"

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
        return environment.sha256 ? environment.sha256(audioURL) : AudioFileInfo::sha256(audioURL);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

Entry importAudio(EntryStore& store, const QString& sourcePath, const QDateTime& createdAt, double duration,
                  bool move, const std::optional<QString>& client, const Environment& environment)
{
    const Entry imported = store.importAudio(sourcePath, createdAt, duration, move, client);

    const std::optional<QString> digest = storedAudioDigest(store, imported, environment);
    if (!digest) {
        return imported;
    }
    const QDateTime now = environment.now ? environment.now() : QDateTime::currentDateTimeUtc();
    try {
        return store.update(imported.id, now, [&](Entry& entry) {
            if (entry.audio) {
                entry.audio->sha256 = *digest;
            }
        });
    } catch (const std::exception&) {
        // The entry and its audio are safely stored; only the checksum is missing.
        return imported;
    }
}

} // namespace jg::LibraryImport
