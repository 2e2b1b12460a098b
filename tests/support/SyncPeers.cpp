/*
 * Holds two libraries and one target for sync tests, runs sync between them, and reduces each side
 * to text that can be compared. A test puts entries into the stores, syncs them in turn, then
 * compares the maps from contents() and targetContents(). Both build their lines with the same two
 * helpers, so sides that hold the same give equal strings, and anything out of place is added as
 * extra words that make them differ. The stores, the target and the clock are what successive runs
 * share.
 */
#include "support/SyncPeers.h"

#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Files/FileSystemCalls.h"
#include "JournalCore/Files/PrivateScratch.h"
#include "JournalCore/Sync/FolderSyncProvider.h"
#include "support/EntryStoreFixtures.h"
#include "support/InMemorySyncProvider.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace jg::test {

using namespace EntryStoreFixtures;

QString digestOf(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

namespace {

QString digestOfFile(const QString& path)
{
    // A folder at the path counts as missing too. The word cannot be mistaken for a digest, which
    // is 64 hexadecimal characters.
    return QFileInfo(path).isFile() ? digestOf(readFile(path)) : QStringLiteral("missing");
}

// Only the revision and the time count, so tombstones that differ in other fields still compare
// equal. Revision 3 updated 1000 ms after the epoch gives "tombstone r3 1000".
QString tombstoneLine(const Entry& entry)
{
    return QStringLiteral("tombstone r%1 %2").arg(entry.revision).arg(entry.updatedAt.toMSecsSinceEpoch());
}

// A live entry's record and the digests of the files it lists, `fileDigest`
// giving the digest of a name inside its folder ("attachments/<name>").
QString liveLines(const Entry& entry, const std::function<QString(const QString&)>& fileDigest)
{
    // The ancestors and counts a copy names are sync's bookkeeping, not
    // what it holds.
    Entry held = entry;
    held.ancestry.clear();
    held.versionVector = {};
    // The whole encoded record goes in, so a difference in any other encoded field shows up and
    // not just one in the text or media.
    QString lines = QString::fromUtf8(JSONCoding::encode(held));
    if (entry.audio) {
        lines += QStringLiteral("\naudio ") + fileDigest(entry.audio->fileName);
    }
    for (const AttachmentInfo& photo : entry.attachments) {
        lines += QStringLiteral("\nphoto ") + photo.fileName + u' ' +
                 fileDigest(QStringLiteral("attachments/") + photo.fileName);
    }
    return lines;
}

} // namespace

Entry putEntry(EntryStore& store, const QString& id, const QString& text, const QDateTime& at,
               const std::optional<QByteArray>& audio, const QList<MediaFile>& photos,
               const QString& audioName)
{
    Entry entry = sampleEntry(id, at);
    // The title takes at most twelve characters of the text: "Walked along the river" gives "About
    // Walked along".
    entry.title = QStringLiteral("About ") + text.left(12);
    entry.transcript.raw = text;
    // Goes on with the entry the store returns, so that what create() set in it is carried into
    // the final save.
    entry = store.create(entry);
    if (audio) {
        // Audio that is present but empty still makes a voice entry, of size 0; only nullopt
        // leaves it out.
        writeFile(store.audioURL(id, audioName), *audio);
        entry.source = EntrySource::voice;
        entry.audio = AudioInfo{audioName, audio->size(), digestOf(*audio)};
    }
    for (const MediaFile& photo : photos) {
        writeFile(store.attachmentURL(id, photo.name), photo.bytes);
        // Size and digest come from the bytes in memory and not from the written file, so a file
        // that ended up different is reported by mediaUnlikeTheirRecords().
        entry.attachments.append(AttachmentInfo{photo.name, QStringLiteral("photo"), photo.bytes.size(),
                                                digestOf(photo.bytes), std::nullopt, std::nullopt, at,
                                                std::nullopt});
    }
    return store.save(entry);
}

SyncPeers::SyncPeers(Target kind) : m_now(march14(12))
{
    // Set before the libraries open, so that no store or engine of the fixture works with another
    // scratch folder. The override does not belong to one fixture: a second one alive at the same
    // time would replace it.
    PrivateScratch::setFolderOverride(m_folder.filePath(QStringLiteral("scratch")));
    a = openLibrary(m_folder.filePath(QStringLiteral("A")));
    b = openLibrary(m_folder.filePath(QStringLiteral("B")));
    if (kind == Target::folder) {
        const QString root = m_folder.filePath(QStringLiteral("Target"));
        QDir().mkpath(root);
        target = std::make_shared<FolderSyncProvider>(root, unflushedCalls());
    } else {
        target = std::make_shared<InMemorySyncProvider>();
    }
    // The engines get this wrapper, while the helpers below read the target directly, so a test's
    // own checks do not pass through the recorder.
    recorder = std::make_shared<RecordingSyncProvider>(target);
}

SyncPeers::~SyncPeers()
{
    // This body runs before the members are destroyed, so the override is dropped while the folder
    // it names still exists.
    PrivateScratch::setFolderOverride(QString());
}

QDateTime SyncPeers::tick()
{
    // Moves first and reads second: the first tick is one second past the start, and no two ticks
    // are equal.
    m_now = m_now.addSecs(1);
    return m_now;
}

const FileSystemCalls& SyncPeers::unflushedCalls()
{
    return UnflushedFileSystemCalls::posix();
}

std::shared_ptr<EntryStore> SyncPeers::openLibrary(const QString& folder)
{
    return std::make_shared<EntryStore>(folder, EntryStoreOptions{.fileSystem = &unflushedCalls()});
}

std::unique_ptr<SyncEngine> SyncPeers::engine(const std::shared_ptr<EntryStore>& library)
{
    // The clock captures this fixture, so an engine must not outlive it. Both libraries use the
    // same target ID.
    return std::make_unique<SyncEngine>(
        library, recorder, std::nullopt, QStringLiteral("target"), [this] { return tick(); },
        &unflushedCalls());
}

SyncReport SyncPeers::sync(const std::shared_ptr<EntryStore>& library, std::stop_token stop)
{
    // Each run gets a new engine, so nothing an earlier engine object kept in memory can help it.
    return engine(library)->sync({}, std::move(stop));
}

QStringList SyncPeers::targetKeys() const
{
    QStringList keys;
    for (const RemoteObject& object : target->listRemote(QString(), {})) {
        keys.append(object.key);
    }
    keys.sort();
    return keys;
}

std::optional<QByteArray> SyncPeers::targetBytes(const QString& key) const
{
    QTemporaryDir into;
    const QString path = into.filePath(QStringLiteral("object"));
    try {
        // Any JournalError gives nullopt, not just an absent key; other exceptions pass through.
        target->download(key, path, {});
    } catch (const JournalError&) {
        return std::nullopt;
    }
    return readFile(path);
}

QStringList SyncPeers::mediaUnlikeTheirRecords(EntryStore& library)
{
    QStringList faults;
    for (const Entry& entry : library.listAll()) {
        const QString folder = library.entryFolderURL(entry.id);
        const auto check = [&](const QString& name, const std::optional<QString>& sha256) {
            const QString digest = digestOfFile(folder + u'/' + name);
            // A record without a digest is compared with the file's own, so it only demands that
            // the file exists. That is why isFile() is asked separately: for an absent file
            // "missing" would equal itself and pass.
            if (!QFileInfo(folder + u'/' + name).isFile() || digest != sha256.value_or(digest)) {
                faults.append(entry.id + u' ' + name + u' ' + digest);
            }
        };
        if (entry.audio) {
            check(entry.audio->fileName, entry.audio->sha256);
        }
        for (const AttachmentInfo& photo : entry.attachments) {
            check(QStringLiteral("attachments/") + photo.fileName, photo.sha256);
        }
    }
    return faults;
}

QHash<QString, QString> SyncPeers::contents(EntryStore& library)
{
    QHash<QString, QString> contents;
    for (const Entry& entry : library.listAll(true)) {
        const QString folder = library.entryFolderURL(entry.id);
        if (entry.deleted) {
            QString line = tombstoneLine(entry);
            // An attachments folder counts even when empty, so a deletion has to remove the folder
            // as well as the photos.
            if (QFileInfo::exists(folder + QStringLiteral("/audio.m4a")) ||
                QFileInfo::exists(library.attachmentsFolderURL(entry.id))) {
                line += QStringLiteral(" with media left");
            }
            contents.insert(entry.id, line);
        } else {
            contents.insert(entry.id, liveLines(entry, [&](const QString& name) {
                                return digestOfFile(folder + u'/' + name);
                            }));
        }
    }
    return contents;
}

QHash<QString, QString> SyncPeers::targetContents() const
{
    QHash<QString, QString> contents;
    const SyncEngine::RemoteGrouping grouping =
        SyncEngine::groupRemoteObjects(target->listRemote("entries/", {}));
    for (auto it = grouping.cbegin(); it != grouping.cend(); ++it) {
        // A group whose entry.json cannot be fetched is left out of the result, so media without
        // its record does not appear as an entry.
        const auto json = targetBytes(SyncEngine::remoteKey(it.key(), "entry.json"));
        if (!json) {
            continue;
        }
        const Entry entry = JSONCoding::decode<Entry>(*json);
        const auto digest = [&](const QString& name) {
            // A name absent from the listing is missing without a download; a listed object that
            // fails to download reads the same.
            const auto bytes =
                it->contains(name) ? targetBytes(SyncEngine::remoteKey(it.key(), name)) : std::nullopt;
            return bytes ? digestOf(*bytes) : QStringLiteral("missing");
        };
        if (entry.deleted) {
            QString line = tombstoneLine(entry);
            // A tombstone is in redacted form when redacting it again changes nothing.
            if (entry != SyncEngine::redactedTombstone(entry)) {
                line += QStringLiteral(" not redacted");
            }
            for (const QString& name : it->keys()) {
                // The record and its entry.md may stay beside a tombstone. The first other name
                // settles it, so the words are added once.
                if (name != u"entry.json" && name != u"entry.md") {
                    line += QStringLiteral(" with media left");
                    break;
                }
            }
            contents.insert(it.key(), line);
        } else {
            QString lines = liveLines(entry, digest);
            QSet<QString> listed;
            for (const AttachmentInfo& photo : entry.attachments) {
                listed.insert(QStringLiteral("attachments/") + photo.fileName);
            }
            // contents() has no such line, so a photo left on the target that the record does not
            // list makes the two sides differ.
            for (const QString& name : it->keys()) {
                if (name.startsWith(QLatin1String("attachments/")) && !listed.contains(name)) {
                    lines += QStringLiteral("\nunlisted ") + name;
                }
            }
            contents.insert(it.key(), lines);
        }
    }
    return contents;
}

QStringList SyncPeers::texts(EntryStore& library)
{
    QStringList texts;
    for (const Entry& entry : library.listAll(true)) {
        if (!entry.deleted) {
            texts.append(entry.transcript.raw);
        }
        // Copies are read for deleted entries too, so a text that survives only in a conflict copy
        // is still found. Repeated texts stay repeated.
        for (const QString& copy : library.conflictCopies(entry.id)) {
            texts.append(JSONCoding::decode<Entry>(readFile(copy)).transcript.raw);
        }
    }
    return texts;
}

} // namespace jg::test
