#pragma once

#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Sync/SyncEngine.h"
#include "support/RecordingSyncProvider.h"

#include <memory>
#include <optional>
#include <ostream>
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace jg::test {

// One photo or recording as a test writes it.
struct MediaFile {
    QString name;
    QByteArray bytes;
};

// The lower-case hexadecimal SHA-256 of the bytes, as records keep it.
QString digestOf(const QByteArray& bytes);

// Puts a live entry of revision 1 into the library: its audio (under
// `audioName`) and photos first, then the record naming them with their
// sizes and digests.
Entry putEntry(EntryStore& store, const QString& id, const QString& text, const QDateTime& at,
               const std::optional<QByteArray>& audio = std::nullopt, const QList<MediaFile>& photos = {},
               const QString& audioName = QStringLiteral("audio.m4a"));

// Two libraries, A and B, that sync through one target: held in memory or a
// real folder, and reached through a recorder. Edits and conflict stamps
// take their times from one clock that moves on a second at each reading,
// so every change is later than the one before. Points the private scratch
// folder into the fixture's own folder for as long as it lives.
class SyncPeers {
    // First, so that it outlives the stores opened inside it.
    QTemporaryDir m_folder;

public:
    enum class Target { memory, folder };

    explicit SyncPeers(Target kind);
    ~SyncPeers();

    // The real file calls without flushing to disk: the fixture's libraries,
    // target and engines are scenery for sync's decisions, and thousands of
    // flushes would only make the tests slow.
    static const FileSystemCalls& unflushedCalls();
    // Opens a library the way the fixture opens A and B (their folders are
    // folder() + "/A" and "/B").
    static std::shared_ptr<EntryStore> openLibrary(const QString& folder);

    SyncPeers(const SyncPeers&) = delete;
    SyncPeers& operator=(const SyncPeers&) = delete;

    // The next instant of the shared clock.
    QDateTime tick();

    // One run of the library against the target through the recorder.
    SyncReport sync(const std::shared_ptr<EntryStore>& library, std::stop_token stop = {});
    std::unique_ptr<SyncEngine> engine(const std::shared_ptr<EntryStore>& library);

    // Every key on the target, sorted, read past the recorder.
    QStringList targetKeys() const;
    std::optional<QByteArray> targetBytes(const QString& key) const;

    // What a library holds, per entry id, in a form two sides can be
    // compared by: a tombstone by its version; a live entry by its whole
    // record and the SHA-256 of its audio and of each photo ("missing" for a
    // file it lists that is not there).
    static QHash<QString, QString> contents(EntryStore& library);
    // "<id> <file> <digest>" for each file a live entry lists whose bytes
    // are missing ("missing") or are not the ones its record names.
    static QStringList mediaUnlikeTheirRecords(EntryStore& library);
    // The same for the target (a tombstone must be in its redacted form).
    QHash<QString, QString> targetContents() const;

    // Every text the library holds in its live entries and conflict copies.
    static QStringList texts(EntryStore& library);

    QString folder() const { return m_folder.path(); }

    std::shared_ptr<EntryStore> a;
    std::shared_ptr<EntryStore> b;
    std::shared_ptr<SyncProvider> target;
    std::shared_ptr<RecordingSyncProvider> recorder;

private:
    QDateTime m_now;
};

inline void PrintTo(SyncPeers::Target target, std::ostream* out)
{
    *out << (target == SyncPeers::Target::memory ? "in-memory target" : "folder target");
}

} // namespace jg::test
