// Opening and loading the library, and which service keys are present.
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/KnownSecrets.h"
#include "JournalCore/Support/Log.h"
#include "JournalCore/Support/PlatformError.h"
#include "JournalGlimm/Composer/ComposerDrafts.h"
#include "JournalGlimm/Composer/ComposerState.h"
#include "JournalGlimm/Foundation/ErrorDescription.h"
#include "JournalGlimm/Foundation/WorkerCall.h"
#include "JournalGlimm/L10n/HumanError.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Model/Dialogs.h"
#include "JournalGlimm/Playback/AudioPlayerController.h"
#include "JournalGlimm/Recording/RecorderStatus.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Settings/FolderBookmark.h"
#include "JournalGlimm/Sidebar/SidebarState.h"
#include "JournalServices/Secrets/EnvironmentSecretStore.h"
#include "Platform/FileManager/FileManager.h"

#include <cerrno>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <chrono>
#include <exception>
#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtConcurrent>
#include <QThreadPool>
#include <QTimer>
#include <QTimeZone>
#include <unistd.h>
#include <utility>

namespace jg {

namespace {

void releaseFreedHeap()
{
#ifdef __GLIBC__
    // Reading and folding a large library frees as much as it keeps, spread
    // over the worker threads' heaps, and the C library keeps those pages
    // until told otherwise. Walking the heaps takes a while: not on the GUI
    // thread.
    QThreadPool::globalInstance()->start([] { malloc_trim(0); });
#endif
}

// The thread that packs a listed library's texts: it runs at the lowest
// priority (see EntryStore::packTexts), which the threads of a shared pool
// should not keep.
QThreadPool& packingPool()
{
    static QThreadPool* const pool = [] {
        auto* created = new QThreadPool;
        created->setMaxThreadCount(1);
        return created;
    }();
    return *pool;
}

// What the window's list and rows become once the store packed the texts.
struct PackedListing {
    QList<Entry> entries;
    SidebarEntryInfos infos;
};

// A folder the user chose must still be there: when it has gone (a drive
// that is not mounted, a folder deleted or renamed), making it anew would
// start an empty journal somewhere the user never picked. Only the default
// library is made when missing. A library that cannot be written would
// lose the next recording, so it is refused too.
void checkChosenFolder(const QString& folder, bool isDefault)
{
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir()) {
        throw PlatformError::posix(ENOTDIR, QStringLiteral("the library is not a folder: ") + folder);
    }
    if (!info.exists()) {
        if (isDefault) {
            return;
        }
        throw PlatformError::posix(ENOENT, QStringLiteral("the library folder is missing: ") + folder);
    }
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0) {
        throw PlatformError::posix(errno, QStringLiteral("the library folder cannot be written: ") + folder);
    }
}

struct Listing {
    QList<Entry> entries;
    EntryList::Index index;
    SidebarEntryInfos infos;
    SidebarResult sidebar;
    double scanMilliseconds = 0;
    double rowsMilliseconds = 0;
};

struct KeyPresence {
    bool elevenLabs = false;
    bool deepSeek = false;
};

KeyPresence readKeyPresence(const SecretStore& secrets)
{
    return KeyPresence{secrets.secret(SecretKey::elevenLabsAPIKey).has_value(),
                       secrets.secret(SecretKey::deepSeekAPIKey).has_value()};
}

} // namespace

// MARK: - Places on disk

QString AppModel::defaultLibraryURL()
{
    QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty()) {
        data = QDir::homePath() + QStringLiteral("/.local/share");
    }
    return QDir::cleanPath(data + QStringLiteral("/JournalGlimm/Journal"));
}

std::optional<QString> AppModel::developmentDotEnvURL()
{
    return EnvironmentSecretStore::developmentDotEnvURL(QCoreApplication::applicationDirPath());
}

// MARK: - Opening

QString AppModel::chosenLibraryURL(const std::optional<QByteArray>& bookmark,
                                   const std::optional<QString>& path, std::optional<QByteArray>* refreshed)
{
    if (bookmark) {
        if (const auto resolved = FolderBookmark::resolve(*bookmark)) {
            if (refreshed) {
                *refreshed = resolved->refreshed;
            }
            return resolved->path;
        }
    }
    if (path) {
        return QDir::cleanPath(QDir::current().absoluteFilePath(*path));
    }
    return defaultLibraryURL();
}

QString AppModel::resolveLibraryURL()
{
    if (m_launchOptions.libraryOverride) {
        return *m_launchOptions.libraryOverride;
    }
    std::optional<QByteArray> refreshed;
    const QString chosen =
        chosenLibraryURL(m_settings.libraryBookmark(), m_settings.libraryPath(), &refreshed);
    if (refreshed) {
        m_settings.setLibraryBookmark(refreshed);
    }
    return chosen;
}

void AppModel::openLibrary(std::optional<std::chrono::milliseconds> hold)
{
    m_heldLoad = nullptr;
    finalizePendingDelete();
    if (m_scopedLibraryURL) {
        FolderBookmark::stopAccessing(*m_scopedLibraryURL);
        m_scopedLibraryURL.reset();
    }
    m_player->unload();
    std::shared_ptr<EntryStore> closing = m_store;
    ++m_libraryGeneration;
    m_loadTask.cancel();
    m_packTask.cancel();
    m_reloadAfterLoad = false;
    m_entryList->setLoaded(false);
    clearEntries();
    m_sidebar->replaceSearchService();

    const QString url = resolveLibraryURL();
    if (FolderBookmark::startAccessing(url)) {
        m_scopedLibraryURL = url;
    }
    try {
        checkChosenFolder(url, url == defaultLibraryURL());
        auto store = std::make_shared<EntryStore>(url);
        setStore(store);
        setLibraryURL(store->rootURL());
        setLibraryError(std::nullopt);
        m_composer->setDrafts(m_makeDrafts(store->rootURL()));
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        setStore(nullptr);
        m_composer->setDrafts(nullptr);
        setLibraryURL(url);
        setLibraryError(HumanError::describe(failure));
        log(QStringLiteral("library error: ") + ErrorDescription::of(failure));
    }
    WorkerCall::release(std::move(closing));
    rebuildRunner();
    setSelectedID(std::nullopt);
    if (m_store) {
        std::function<void()> load = [this, store = m_store, generation = m_libraryGeneration,
                                      stop = m_loadTask.restart()] {
            loadLibrary(store, generation, stop);
        };
        if (hold) {
            m_heldLoad = std::move(load);
            QTimer::singleShot(*hold, this, &AppModel::releaseFirstLoad);
        } else {
            load();
        }
    } else {
        // Nothing to load: the views show the library error.
        m_entryList->setLoaded(true);
    }
    loadSyncState();
    refreshOriginInfo();
}

void AppModel::releaseFirstLoad()
{
    if (std::function<void()> load = std::exchange(m_heldLoad, nullptr)) {
        load();
    }
}

void AppModel::setStore(std::shared_ptr<EntryStore> store)
{
    // A store has no equality: every assignment tells.
    m_store = std::move(store);
    emit storeChanged();
}

void AppModel::clearEntries()
{
    m_sidebar->cancelRefresh();
    if (QList<Entry> closing = m_entryList->takeAll(); !closing.isEmpty()) {
        WorkerCall::release(std::move(closing), m_sidebar->takeInfos());
    }
    m_sidebar->setInfos({});
    m_sidebar->publish(SidebarResult{}, false);
}

// The listing runs on a worker; the result is published only while this is
// still the library's newest opening, so a slow first library never shows
// up after a second one.
QCoro::Task<> AppModel::loadLibrary(std::shared_ptr<EntryStore> store, qint64 generation,
                                    std::stop_token stop)
{
    const QPointer<AppModel> self(this);
    const QTimeZone timeZone = QTimeZone::systemTimeZone();
    const QString localeId = L10n::localeId();
    QElapsedTimer sinceStart;
    sinceStart.start();
    // The rows and the first sidebar are built beside the listing, so the
    // window only publishes finished values. The work is a named future:
    // g++ 12 destroys the captures of a lambda made inside a co_await
    // expression twice.
    QFuture<Listing> work = QtConcurrent::run([store, sinceStart, timeZone, localeId] {
        Listing result;
        result.entries = store->listAll(false);
        const qint64 listed = sinceStart.nsecsElapsed();
        result.index = EntryList::positions(result.entries);
        result.infos = SidebarEntryInfo::build(result.entries, {}, timeZone, localeId);
        result.sidebar = SidebarBuilder::unfiltered(result.entries, result.infos, timeZone, localeId);
        result.scanMilliseconds = double(listed) / 1e6;
        result.rowsMilliseconds = double(sinceStart.nsecsElapsed() - listed) / 1e6;
        return result;
    });
    // A small library can be listed before the await: the result must still
    // come through the event loop, never from inside the caller (the
    // model's constructor), whose observers are not connected yet.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    const Listing listing = co_await work;
    if (!self || stop.stop_requested() || generation != m_libraryGeneration) {
        co_return;
    }
    m_loadTask.finished(stop);

    m_entryList->publishLoaded(listing.entries, listing.index);
    m_sidebar->setInfos(listing.infos);
    m_entryList->setLoaded(true);
    m_sidebar->publish(listing.sidebar, false);
    refreshOriginInfo();

    if (m_launchOptions.logSearchTiming) {
        log(QString::asprintf(
            "perf: library loaded %lld entries off the main thread: scan %.1f ms, rows %.1f ms, "
            "published after %.1f ms",
            qlonglong(listing.entries.size()), listing.scanMilliseconds, listing.rowsMilliseconds,
            double(sinceStart.nsecsElapsed()) / 1e6));
    }
    if (m_reloadAfterLoad) {
        m_reloadAfterLoad = false;
        reloadEntries();
    }
    if (m_sidebar->isNarrowed()) {
        m_sidebar->refresh(false);
    }
    // The first search should find the index built.
    QElapsedTimer sinceQueued;
    sinceQueued.start();
    m_sidebar->prepareSearch([sinceQueued, logTiming = m_launchOptions.logSearchTiming](qsizetype count) {
        if (logTiming) {
            // The time includes the wait for whatever the search thread was doing.
            log(QString::asprintf(
                "perf: search index built for %lld entries in %.1f ms (off the main thread)",
                qlonglong(count), double(sinceQueued.nsecsElapsed()) / 1e6));
        }
        releaseFreedHeap();
    });
    packListedTexts(store, generation, listing.entries, m_packTask.restart());
}

// The store listed the texts as they are in the records, which is faster
// than packing them on the way. Packed now, at the lowest priority, they
// take about half the memory. The window's list, its rows and the search
// index hold the same texts, so they take the packed ones too, but only
// while the list they show is still the one packed: the packed list equals
// it entry for entry, and nobody is told of a change.
QCoro::Task<> AppModel::packListedTexts(std::shared_ptr<EntryStore> store, qint64 generation,
                                        QList<Entry> shown, std::stop_token stop)
{
    const QPointer<AppModel> self(this);
    const SidebarEntryInfos shownInfos = m_sidebar->infos();
    QFuture<std::optional<PackedListing>> work =
        QtConcurrent::run(&packingPool(), [store, shown, shownInfos, stop]() -> std::optional<PackedListing> {
            if (!store->packTexts(stop)) {
                return std::nullopt;
            }
            PackedListing packed;
            packed.entries = store->listAll(false);
            if (packed.entries.isSharedWith(shown) || packed.entries != shown || stop.stop_requested()) {
                return std::nullopt;
            }
            packed.infos = shownInfos.withEqualEntries(packed.entries);
            return packed;
        });
    std::optional<PackedListing> packed = co_await work;
    if (!self || !packed || stop.stop_requested() || generation != m_libraryGeneration) {
        co_return;
    }
    m_packTask.finished(stop);
    if (!m_entryList->entries().isSharedWith(shown) || !m_sidebar->infos().isSharedWith(shownInfos)) {
        co_return;
    }
    m_entryList->adoptEqual(packed->entries);
    m_sidebar->setInfos(std::move(packed->infos));
    m_sidebar->prepareSearch([](qsizetype) { releaseFreedHeap(); });
}

void AppModel::reopenLibrary()
{
    // The library is never switched under a recording.
    if (recorderStatus().state() != RecorderStatus::State::idle) {
        return;
    }
    openLibrary();
    launchWork();
}

void AppModel::chooseLibraryFolder()
{
    if (!m_dialogs) {
        return;
    }
    const std::optional<QString> startIn =
        m_libraryURL ? std::optional<QString>(QFileInfo(*m_libraryURL).absolutePath()) : std::nullopt;
    const QPointer<AppModel> self(this);
    m_dialogs->chooseLibraryFolder(startIn, [self](const QString& folder) {
        if (self) {
            self->useLibraryFolder(folder);
        }
    });
}

void AppModel::useLibraryFolder(const QString& folder)
{
    // A folder that cannot be bookmarked is remembered by its path alone.
    m_settings.setLibraryBookmark(FolderBookmark::make(folder));
    m_settings.setLibraryPath(folder);
    reopenLibrary();
}

void AppModel::useDefaultLibraryFolder()
{
    m_settings.setLibraryBookmark(std::nullopt);
    m_settings.setLibraryPath(std::nullopt);
    reopenLibrary();
}

void AppModel::revealLibrary()
{
    if (m_libraryURL) {
        FileManager::showItems({*m_libraryURL});
    }
}

// MARK: - Key presence

void AppModel::setKeyPresence(bool elevenLabs, bool deepSeek)
{
    assign(m_hasElevenLabsKey, elevenLabs, &AppModel::hasElevenLabsKeyChanged);
    assign(m_hasDeepSeekKey, deepSeek, &AppModel::hasDeepSeekKeyChanged);
}

// At construction, without a keychain, the answer is there before the first
// window: the environment is read from memory.
void AppModel::readKeyPresenceNow()
{
    const KeyPresence presence = readKeyPresence(*m_secrets);
    setKeyPresence(presence.elevenLabs, presence.deepSeek);
}

void AppModel::refreshKeyPresence()
{
    readKeyPresenceInBackground(++m_keyPresenceRequest);
}

// The keychain answers over D-Bus and may take long; the window goes on
// meanwhile, and only the newest look-up publishes.
QCoro::Task<> AppModel::readKeyPresenceInBackground(quint64 request)
{
    const QPointer<AppModel> self(this);
    const std::shared_ptr<PublishingSecretStore> secrets = m_secrets;
    const bool republish = m_secretsReadInBackground;
    // A named future: g++ 12 destroys the captures of a lambda made inside a
    // co_await expression twice, which here freed the secret store.
    QFuture<KeyPresence> lookup = QtConcurrent::run([secrets, republish] {
        // The keyring's values reach the GUI thread only through such reads.
        if (republish) {
            secrets->republish();
        }
        return readKeyPresence(*secrets);
    });
    const KeyPresence presence = co_await lookup;
    if (!self || request != m_keyPresenceRequest) {
        co_return;
    }
    setKeyPresence(presence.elevenLabs, presence.deepSeek);
}

} // namespace jg
