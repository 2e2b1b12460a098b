// The sync engine's per-entry groundwork: versions and their comparison, the
// entry pass and its scratch folder, fetching the remote entry, adopting a
// remote deletion, and writing records.

#include "JournalCore/Entries/EntryAncestry.h"
#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/Log.h"
#include "JournalCore/Sync/SyncEngine.h"
#include "JournalCore/Sync/SyncRunScratch.h"
#include "JournalCore/Sync/SyncTime.h"

#include <algorithm>
#include <QUuid>

namespace jg {

// MARK: - Versions

SyncEngine::Version SyncEngine::Version::of(const Entry& entry)
{
    return {entry.revision, entry.updatedAt, entry.deleted};
}

std::optional<SyncEngine::Version> SyncEngine::Version::of(const SyncedRecord& record)
{
    if (!record.deleted) {
        return std::nullopt;
    }
    return Version{record.revision, record.updatedAt, *record.deleted};
}

bool SyncEngine::changed(const Version& side, const SyncedRecord* record)
{
    return !record || side.revision != record->revision || !SyncTime::same(side.updatedAt, record->updatedAt);
}

bool SyncEngine::wins(const Version& local, const Version& remote)
{
    if (SyncTime::same(local.updatedAt, remote.updatedAt)) {
        return local.revision >= remote.revision;
    }
    return local.updatedAt > remote.updatedAt;
}

bool SyncEngine::identical(const Version& first, const Version& second)
{
    return first.revision == second.revision && SyncTime::same(first.updatedAt, second.updatedAt);
}

// MARK: - Entry pass

namespace {

// The remote entry.json's name as the listing's maps hold it, made once:
// every pass of a run looks it up.
const QString& entryJSONName()
{
    static const QString name = EntryStore::entryFileName;
    return name;
}

// What the names of an entry's listed photos begin with.
const QString& photosPrefix()
{
    static const QString prefix = QString(EntryStore::attachmentsFolderName) + u'/';
    return prefix;
}

} // namespace

SyncEngine::EntryPass::EntryPass(QString id, SyncRunScratch& runScratch, RemoteFiles remoteFiles,
                                 bool localExisted, std::stop_token stop)
    : id(std::move(id)), remoteFiles(std::move(remoteFiles)), localExisted(localExisted),
      stop(std::move(stop)), m_runScratch(&runScratch)
{
    const auto listed = this->remoteFiles.constFind(entryJSONName());
    if (listed != this->remoteFiles.cend()) {
        remoteJSON = *listed;
    }
}

QString SyncEngine::EntryPass::scratch()
{
    const QString folder = m_runScratch->entryFolder(id);
    m_scratchCreated = true;
    return folder;
}

void SyncEngine::EntryPass::cleanUp()
{
    if (m_scratchCreated) {
        m_runScratch->removeEntryFolder(id);
        m_scratchCreated = false;
    }
}

void SyncEngine::EntryPass::startOver()
{
    remoteJSON.reset();
    if (const auto listed = remoteFiles.constFind(entryJSONName()); listed != remoteFiles.cend()) {
        remoteJSON = *listed;
    }
    attachmentsPresent.reset();
    incomingFiles.clear();
}

void SyncEngine::EntryPass::startOver(RemoteFiles listed)
{
    remoteFiles = std::move(listed);
    m_remoteAttachments.reset();
    remoteEntry.reset();
    remoteVersion.reset();
    startOver();
}

SyncEngine::EntryPass SyncEngine::EntryPass::continuation() const
{
    EntryPass next(id, *m_runScratch, remoteFiles, localExisted, stop);
    next.remoteJSON = remoteJSON;
    next.remoteVersion = remoteVersion;
    next.remoteEntry = remoteEntry;
    next.attachmentsPresent = attachmentsPresent;
    next.damagedRecordKept = damagedRecordKept;
    next.agreed = agreed;
    next.agreedPhotos = agreedPhotos;
    next.sentPhotos = sentPhotos;
    next.agreedVersionVector = agreedVersionVector;
    return next;
}

std::optional<RemoteObject> SyncEngine::EntryPass::listed(const QString& name) const
{
    const auto found = remoteFiles.constFind(name);
    return found == remoteFiles.cend() ? std::nullopt : std::optional(*found);
}

const SyncEngine::RemoteFiles& SyncEngine::EntryPass::remoteAttachments() const
{
    if (!m_remoteAttachments) {
        const QString& prefix = photosPrefix();
        RemoteFiles attachments;
        for (auto it = remoteFiles.cbegin(); it != remoteFiles.cend(); ++it) {
            if (it.key().startsWith(prefix)) {
                attachments.insert(it.key().mid(prefix.size()), it.value());
            }
        }
        m_remoteAttachments = std::move(attachments);
    }
    return *m_remoteAttachments;
}

const RemoteObject* SyncEngine::EntryPass::listedPhoto(const QString& name) const
{
    // Always the live listing: an upload during the pass adds to it.
    const auto found = remoteFiles.constFind(photosPrefix() + name);
    return found == remoteFiles.cend() ? nullptr : &*found;
}

QStringList SyncEngine::EntryPass::unlistedPhotos(const Entry& entry) const
{
    QStringList unlisted;
    for (auto it = remoteFiles.keyBegin(); it != remoteFiles.keyEnd(); ++it) {
        if (!it->startsWith(photosPrefix())) {
            continue;
        }
        const QStringView name = QStringView(*it).mid(photosPrefix().size());
        // An entry lists a handful of photos at most.
        if (std::none_of(entry.attachments.cbegin(), entry.attachments.cend(),
                         [name](const AttachmentInfo& photo) { return photo.fileName == name; })) {
            unlisted.append(name.toString());
        }
    }
    std::sort(unlisted.begin(), unlisted.end());
    return unlisted;
}

bool SyncEngine::EntryPass::remoteHasAudio(const QString& fileName) const
{
    // Looked for under the name it is written with: an audio file under any
    // other name would be uploaded again on every run and never fetched.
    return remoteFiles.contains(fileName);
}

QString SyncEngine::audioFileName(const Entry& entry)
{
    return entry.audio ? entry.audio->fileName : QString(EntryStore::defaultAudioFileName);
}

std::optional<QString> SyncEngine::namedAudioFileName(const Entry& entry)
{
    // A typed entry or a tombstone without an audio record names no
    // recording: a file under the default name there is someone else's.
    if (entry.audio || (entry.source == EntrySource::voice && !entry.deleted)) {
        return audioFileName(entry);
    }
    return std::nullopt;
}

// MARK: - Remote entry

Entry SyncEngine::remoteEntry(EntryPass& pass)
{
    if (pass.remoteEntry) {
        return *pass.remoteEntry;
    }
    const Entry entry = JSONCoding::decode<Entry>(fetchRemoteEntryJSON(pass));
    if (entry.id != pass.id) {
        throw JournalError::sync(QStringLiteral("Remote entry.json id mismatch (") + entry.id + u')');
    }
    // The target is outside input: a record naming its audio "../x.m4a" or
    // "entry.json", or a photo "a/b.jpg", would have files written outside
    // the entry's folder or over its record. The store's own path rules
    // refuse such names before anything is fetched or written.
    if (entry.audio) {
        m_store->audioURL(entry.id, entry.audio->fileName);
    }
    for (const AttachmentInfo& attachment : entry.attachments) {
        m_store->attachmentURL(entry.id, attachment.fileName);
    }
    pass.remoteEntry = entry;
    pass.remoteVersion = Version::of(entry);
    return entry;
}

void SyncEngine::startOverFromTarget(EntryPass& pass)
{
    pass.startOver(
        groupRemoteObjects(m_provider->listRemote(remoteKey(pass.id, QString()), pass.stop)).value(pass.id));
}

bool SyncEngine::isDamagedRecord(const std::exception_ptr& error) noexcept
{
    if (SyncProviders::isDamagedContent(error)) {
        return true;
    }
    try {
        std::rethrow_exception(error);
    } catch (const JSONCodingError& coding) {
        return coding.codingPath().isEmpty() || coding.code() == JSONCodingError::Code::keyNotFound ||
               coding.code() == JSONCodingError::Code::valueNotFound;
    } catch (...) {
        return false;
    }
}

bool SyncEngine::remoteMarkdownReads(EntryPass& pass)
{
    if (!pass.remoteFiles.contains(EntryStore::markdownFileName)) {
        return false;
    }
    try {
        return m_provider
            ->downloadBytes(remoteKey(pass.id, EntryStore::markdownFileName), maxRemoteEntryBytes, pass.stop)
            .has_value();
    } catch (...) {
        if (JournalError::isCancellation(std::current_exception())) {
            throw;
        }
        return false;
    }
}

void SyncEngine::keepDamagedRecordAside(EntryPass& pass)
{
    if (pass.damagedRecordKept) {
        return;
    }
    if (!writesAllowed()) {
        throw WritesPaused();
    }
    // The stamp orders the copies of one entry; the random part keeps two
    // libraries that heal the entry in the same millisecond apart.
    const QString asideKey = remoteKey(
        pass.id, damagedFolderName + QStringLiteral("/entry.") + EntryStore::compactStamp(m_clock()) + u'.' +
                     QUuid::createUuid().toString(QUuid::Id128).left(8).toUpper() + QStringLiteral(".json"));
    m_provider->keepAside(remoteKey(pass.id, EntryStore::entryFileName), asideKey, pass.stop);
    pass.damagedRecordKept = true;
    log(QStringLiteral("sync: ") + pass.id +
        QStringLiteral(": the target's entry.json could not be read; kept as ") + asideKey +
        QStringLiteral(" and replaced by this library's version"));
}

int SyncEngine::recoverKeptAside(EntryPass& pass, const SyncedRecord* agreed)
{
    // Asked of every listed file of every entry, and almost never true: the
    // character after the folder's name rules out the other names at once.
    constexpr qsizetype folder = damagedFolderName.size();
    QStringList names;
    for (auto it = pass.remoteFiles.keyBegin(); it != pass.remoteFiles.keyEnd(); ++it) {
        if (it->size() > folder + 1 && it->at(folder) == u'/' &&
            QStringView(*it).first(folder) == damagedFolderName) {
            names.append(*it);
        }
    }
    if (names.isEmpty() || !writesAllowed()) {
        return 0;
    }
    std::optional<Entry> local;
    try {
        local = m_store->load(pass.id);
    } catch (const JournalError&) {
        return 0;
    }
    if (local->deleted) {
        return 0;
    }
    // The versions the library has passed: those its entry was made after,
    // and the one it has agreed on now.
    VersionVector passed = local->versionVector;
    if (agreed && agreed->versionVector) {
        passed.merge(*agreed->versionVector);
    }
    std::sort(names.begin(), names.end());
    int recovered = 0;
    for (const QString& name : names) {
        std::optional<Entry> version;
        try {
            const std::optional<QByteArray> bytes =
                m_provider->downloadBytes(remoteKey(pass.id, name), maxRemoteEntryBytes, pass.stop);
            if (bytes) {
                version = JSONCoding::decode<Entry>(*bytes);
            }
        } catch (...) {
            if (JournalError::isCancellation(std::current_exception())) {
                throw;
            }
            // Still damaged: it stays aside.
        }
        if (!version || version->id != pass.id) {
            continue;
        }
        // A version the library's own line has already passed through is no
        // loser, whatever state its copy was kept in; once its vector proves
        // that, the copy has served and leaves the target.
        // The agreed vector names one publication, of the agreed number and
        // time; under another number it names nothing for sure.
        const VersionVector::Order order = version->versionVector.compare(passed);
        const bool agreedVersion = agreed && agreed->revision == version->revision &&
                                   SyncTime::same(agreed->updatedAt, version->updatedAt);
        if (!version->versionVector.isEmpty() && !passed.isEmpty() &&
            (order == VersionVector::Order::before ||
             (order == VersionVector::Order::same && agreedVersion))) {
            deleteRemote(remoteKey(pass.id, name), pass);
            pass.remoteFiles.remove(name);
            log(QStringLiteral("sync: ") + pass.id + QStringLiteral(": ") + name +
                QStringLiteral(" holds a version this library has passed; removed"));
            continue;
        }
        if (version->deleted || identical(Version::of(*version), Version::of(*local)) ||
            local->ancestry.contains(EntryAncestry::token(version->revision, version->updatedAt))) {
            continue;
        }
        // A version like any other that lost: kept here with whatever of its
        // media the target still holds whole.
        EntryPass aside = pass.continuation();
        aside.remoteEntry = version;
        const bool scratchOfItsOwn = !pass.scratchCreated();
        try {
            writeRemoteConflictCopy(*version, *local, aside);
        } catch (...) {
            if (scratchOfItsOwn) {
                aside.cleanUp();
            }
            throw;
        }
        if (scratchOfItsOwn) {
            aside.cleanUp();
        }
        deleteRemote(remoteKey(pass.id, name), pass);
        pass.remoteFiles.remove(name);
        log(QStringLiteral("sync: ") + pass.id + QStringLiteral(": ") + name +
            QStringLiteral(" reads as a version of the entry; kept as a conflict copy"));
        ++recovered;
    }
    return recovered;
}

// MARK: - Ancestry

SyncEngine::Lineage SyncEngine::lineageOf(const Entry& remote, const SyncedRecord& agreed)
{
    if (agreed.versionVector && !remote.versionVector.isEmpty()) {
        switch (remote.versionVector.compare(*agreed.versionVector)) {
        case VersionVector::Order::after:
            return Lineage::descends;
        case VersionVector::Order::before:
            return Lineage::behind;
        case VersionVector::Order::forked:
            return Lineage::forked;
        case VersionVector::Order::same:
            // Another version under the agreed one's vector: a library
            // counted again from a version written by one that keeps no
            // vector. The vectors tell nothing then.
            break;
        }
    }
    switch (EntryAncestry::relation(remote.ancestry, agreed.revision, agreed.updatedAt)) {
    case EntryAncestry::Relation::descends:
        return Lineage::descends;
    case EntryAncestry::Relation::forked:
        return Lineage::forked;
    case EntryAncestry::Relation::unknown:
        break;
    }
    return Lineage::unknown;
}

QStringList SyncEngine::publishedAncestry(const Entry& entry, const EntryPass& pass)
{
    QStringList ancestors;
    QList<const QStringList*> lists{&entry.ancestry};
    if (pass.agreed) {
        ancestors.append(EntryAncestry::token(pass.agreed->revision, pass.agreed->updatedAt));
    }
    if (pass.remoteEntry) {
        ancestors.append(EntryAncestry::token(pass.remoteEntry->revision, pass.remoteEntry->updatedAt));
        lists.append(&pass.remoteEntry->ancestry);
    }
    return EntryAncestry::merged(EntryAncestry::token(entry.revision, entry.updatedAt), ancestors, lists);
}

VersionVector SyncEngine::publishedVersionVector(const Entry& entry, const EntryPass& pass) const
{
    VersionVector vector = entry.versionVector;
    vector.merge(pass.agreedVersionVector);
    if (pass.remoteEntry) {
        vector.merge(pass.remoteEntry->versionVector);
    }
    vector.advance(m_libraryKey);
    return vector;
}

Entry SyncEngine::keptVersion(const Entry& remote, const EntryPass& pass)
{
    Entry kept = remote;
    kept.versionVector = pass.local ? pass.local->versionVector : VersionVector();
    if (remote.versionVector.isEmpty()) {
        kept.versionVector.merge(pass.agreedVersionVector);
    }
    return kept;
}

void SyncEngine::keepPublishedAncestry(const Entry& local, const EntryPass& pass)
{
    if (!pass.remoteEntry || pass.remoteEntry->ancestry == local.ancestry) {
        return;
    }
    const QStringList ancestry = pass.remoteEntry->ancestry;
    try {
        m_store->change(pass.id, [&](Entry& stored) {
            if (stored.revision != local.revision || !SyncTime::same(stored.updatedAt, local.updatedAt) ||
                stored.deleted != local.deleted || stored.ancestry == ancestry) {
                return false;
            }
            stored.ancestry = ancestry;
            return true;
        });
    } catch (const JournalError& error) {
        // Only the next publication's list is shorter for it.
        log(QStringLiteral("sync: ") + pass.id + QStringLiteral(": could not note the published ancestry: ") +
            error.errorDescription());
    }
}

// MARK: - Adopting a remote deletion

Entry SyncEngine::adoptRemoteVersion(const Entry& local, const Version& remote)
{
    return m_store->adoptDeletion(local, remote.revision, remote.updatedAt);
}

void SyncEngine::removeDeletedMedia(const EntryPass& pass, const std::optional<QString>& audioFileName)
{
    announceLibraryWrite(pass, LibraryWrite::tombstoneMedia);
    m_store->removeDeletedMedia(pass.id, audioFileName);
}

// MARK: - Records

void SyncEngine::setRecord(const Version& version, bool audioUploaded, const EntryPass& pass,
                           SyncState& state)
{
    SyncedRecord record;
    record.revision = version.revision;
    record.updatedAt = version.updatedAt;
    record.deleted = version.deleted;
    record.audioUploaded = audioUploaded;
    if (pass.remoteJSON) {
        record.remoteETag = pass.remoteJSON->etag;
        record.remoteSize = pass.remoteJSON->byteSize;
        record.remoteModifiedAt = pass.remoteJSON->modifiedAt;
    }
    const auto previous = state.entries.constFind(pass.id);
    if (previous != state.entries.cend()) {
        record.firstSeen = previous->firstSeen;
    } else {
        record.firstSeen = pass.localExisted ? SyncedRecord::firstSeenLocal : SyncedRecord::firstSeenRemote;
    }
    if (!version.deleted) {
        record.attachmentsUploaded = pass.attachmentsPresent;
    }
    // The vector of the version now agreed: the target's, once fetched or
    // published in this pass, else the one the previous record kept of the
    // same version.
    if (pass.remoteEntry && identical(version, Version::of(*pass.remoteEntry))) {
        if (!pass.remoteEntry->versionVector.isEmpty()) {
            record.versionVector = pass.remoteEntry->versionVector;
        }
    } else if (previous != state.entries.cend() && previous->revision == version.revision &&
               SyncTime::same(previous->updatedAt, version.updatedAt)) {
        record.versionVector = previous->versionVector;
    }
    state.entries.insert(pass.id, record);
}

} // namespace jg
