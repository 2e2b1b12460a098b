/*
 * Drives the running application's capture controller phase by phase and turns what the model
 * shows afterwards into labelled checks. The run first prepares a scratch folder and finds one
 * source recording, then goes through link parsing, handled links, the two services and the voice
 * memo watch. These phases must follow one another, because they share one library, one selection
 * and one entry count: a check compares the count with a value taken just before its own step. The
 * watch phase also borrows the user's stored settings, which are captured before the first change
 * and put back once, by the phase itself or by the run's restore hook.
 */
#include "JournalGlimm/SelfTest/JournalThisSelfTest.h"

#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Files/PrivateScratch.h"
#include "JournalCore/Import/VoiceMemosIndex.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/Log.h"
#include "JournalGlimm/Import/JournalThisBridge.h"
#include "JournalGlimm/Import/JournalThisController.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/SelfTest/SelfTestRun.h"
#include "JournalGlimm/Settings/PreferencesStore.h"
#include "JournalGlimm/Shell/InboundLinks.h"

#include <memory>
#include <optional>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMimeData>
#include <QPointer>
#include <QUrl>
#include <QUuid>

namespace jg {

namespace {

const QString journalThisPrefix = QStringLiteral("self-test-journal-this: ");

// Seconds. The pauses named here have a fixed length and do not grow with the stable time, unlike
// the two worked out in voiceMemos().
constexpr double settlePause = 1.5;
constexpr double draftPause = 0.5;
constexpr double watchStartPause = 0.5;
// An upper bound for one memo to become an entry; waitForCount() looks every 0.25 s and ends as
// soon as the count is reached. It does not follow stableSeconds, so the stable time has to stay
// well below 15 s.
constexpr double memoWaitSeconds = 15;
constexpr double countPollSeconds = 0.25;
constexpr double secondMemoPause = 2;
// Service work and the first look of the watch end by themselves; these
// only bound a wait for something that went wrong.
constexpr double serviceWaitSeconds = 30;
constexpr double firstLookWaitSeconds = 10;

// The three names carry three different dates on purpose of the checks: an entry's creation date
// tells which file it came from. An entry dated 2024-01-01 00:00:00 would mean that the file
// already in the folder had been imported.
const QString alreadyThereName = QStringLiteral("20240101 000000-ALREADYTHERE.m4a");
const QString firstMemoName = QStringLiteral("20250101 073000-SELFTEST1.m4a");
const QString secondMemoName = QStringLiteral("20250102 080000-SELFTEST2.m4a");
// Holds characters with a meaning of their own in a link: a raw & would end the value and a raw %
// would start an escape. An exact match in the saved entry therefore shows that encoding and
// parsing undo each other.
const QString urlText = QStringLiteral("Hello from the URL self-test & friends: 100% fine");
const QString serviceText = QStringLiteral("Selected text from another app");

// The three watch settings as they were stored: absent stays absent.
struct SavedSettings {
    std::optional<QVariant> enabled;
    std::optional<QVariant> folderPath;
    std::optional<QVariant> folderBookmark;
    // Taken from the live controller and not from the stored settings, hence plain numbers without
    // an absent state.
    double stableSeconds = 0;
    double rescanSeconds = 0;
};

// A key that was absent has to be removed again; writing an empty value would leave a key behind
// that was not there before the run.
void putBack(PreferencesStore& defaults, const QString& key, const std::optional<QVariant>& value)
{
    if (value) {
        defaults.setValue(key, *value);
    } else {
        defaults.remove(key);
    }
}

// The index as it is on disk, without the repair that reading it for the
// watch does: a missing or undecodable file reads as empty.
VoiceMemosIndex readIndex(const QString& libraryRoot)
{
    QFile file(VoiceMemosIndex::url(libraryRoot));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // An empty file or broken JSON gives a null document, which is no object either, so one test
    // covers both, along with a file whose top level is an array.
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject()) {
        return {};
    }
    try {
        return VoiceMemosIndex::fromJson(document.object());
    } catch (...) {
        // An object of the wrong shape counts as empty too. The caller's check then fails under
        // its own label instead of an exception ending the run.
        return {};
    }
}

// Scratch-file steps: their errors show in later checks.
void copyFile(const QString& from, const QString& to)
{
    // QFile::copy refuses to replace an existing file, so the target has to go first. This matters
    // for the first memo, which is written twice under one name.
    QFile::remove(to);
    QFile::copy(from, to);
}

// Matches when the two are less than 1000 ms apart in either direction: 07:30:00.400 matches a
// name date of 07:30:00, while 07:30:01.000 does not. Without a name date, or with an invalid
// date, nothing matches.
bool nearDate(const QDateTime& date, const std::optional<QDateTime>& nameDate)
{
    return nameDate && date.isValid() && std::abs(date.msecsTo(*nameDate)) < 1000;
}

// The state of one run, passed from phase to phase in its members. The phases are coroutines that
// use `this` again after each suspension, so the object has to live until run() has ended; the
// shared pointer in JournalThisSelfTest::run() sees to that.
class JournalThisRun {
public:
    JournalThisRun(AppModel& model, JournalThisSelfTest::Options options)
        : m_model(model), m_options(std::move(options)),
          m_run({journalThisPrefix, model.clock().shared_from_this(), m_options.quit}),
          m_defaults(PreferencesStore::standard())
    {
    }

    QCoro::Task<> run();

private:
    JournalThisController& controller() const { return m_model.journalThis(); }
    // Counted anew at each call. The library holds entries before the run starts, so checks
    // compare with an earlier count instead of a fixed number.
    qsizetype count() const { return m_model.entries().size(); }
    QString scratchFile(const QString& name) const { return QDir(m_scratch).filePath(name); }
    QString recordings() const { return QDir(m_scratch).filePath(QStringLiteral("Recordings")); }

    std::optional<QString> sourceAudio() const;
    bool makeScratch();
    void parsing();
    QCoro::Task<std::optional<QString>> handle(const QString& link);
    QCoro::Task<> handledLinks();
    QCoro::Task<> waitForService();
    QCoro::Task<> services();
    QCoro::Task<bool> waitForCount(qsizetype target, double seconds);
    QCoro::Task<> voiceMemos();
    void saveSettings();
    void restoreSettings();
    bool freshControllerSees(const std::function<bool(const JournalThisController&)>& condition) const;

    AppModel& m_model;
    // Has to stay declared ahead of m_run, whose initializer reads m_options.quit: members are
    // initialized in the order of their declaration.
    JournalThisSelfTest::Options m_options;
    SelfTestRun m_run;
    std::shared_ptr<PreferencesStore> m_defaults;
    // Null until run() has found the library open. sourceAudio() and voiceMemos() use it without a
    // test, so they may only be called after that.
    std::shared_ptr<EntryStore> m_store;
    QString m_scratch;
    QString m_source;
    // The id of the typed entry made by the first link, or empty if that link made none. The later
    // link checks use it as the expected selection.
    std::optional<QString> m_urlEntry;
    // Filled from saveSettings() until restoreSettings(); empty means that there is nothing to put
    // back.
    std::optional<SavedSettings> m_saved;
};

std::optional<QString> JournalThisRun::sourceAudio() const
{
    // Only the newest entry with audio is tried: the scenario copies a file
    // the library really holds, or none at all.
    for (const Entry& entry : m_model.entries()) {
        if (!entry.audio) {
            continue;
        }
        QString path;
        try {
            path = m_store->audioURL(entry);
        } catch (...) {
            // A path the store cannot give ends the search just as an absent file does. run() then
            // reports that there is no source recording and stops before the phases.
            return std::nullopt;
        }
        if (QFileInfo(path).isFile()) {
            return path;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

bool JournalThisRun::makeScratch()
{
    QString parent;
    try {
        parent = PrivateScratch::folder();
    } catch (...) {
        return false;
    }
    // A new UUID for each run keeps two runs from working in the same folder.
    m_scratch = QDir(parent).filePath(QStringLiteral("lane-E-journal-this-") +
                                      QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    // Its parent is the user's own 0700 folder; the scratch folder is too.
    if (!QDir().mkpath(m_scratch)) {
        return false;
    }
    QFile::setPermissions(m_scratch,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Registered as soon as the folder exists, so that it is also removed when run() stops later
    // for want of a source recording.
    m_run.removeAfterFinish(m_scratch);
    return true;
}

void JournalThisRun::parsing()
{
    for (const JournalThisSelfTest::ParseCase& parseCase : JournalThisSelfTest::parseCases()) {
        m_run.check(JournalThisSelfTest::matches(parseCase, JournalThisRoute::parse(parseCase.link)),
                    parseCase.label);
    }
    // voiceMemos() relies on the same function to recognise entries by date. Both directions
    // count: a dated name must give a date, and a plain one must give none instead of a made-up
    // one.
    m_run.check(
        JournalThisController::voiceMemoNameDate(QStringLiteral("20250101 073000-SELFTEST.m4a")).has_value(),
        QStringLiteral("Voice Memos name date"));
    m_run.check(!JournalThisController::voiceMemoNameDate(QStringLiteral("New Recording 3.m4a")).has_value(),
                QStringLiteral("plain names have no name date"));
    log(journalThisPrefix + QStringLiteral("record route parsed only (starting it needs the microphone)"));
}

// `link` often refers to a temporary of the caller, so it may only be read before the first
// suspension. QCoro starts a task at once, which means that the controller is called while that
// temporary still exists. The task gets a name before it is awaited for the reason given in
// JournalThisSelfTest::run(), and the callers do the same with the task they get.
QCoro::Task<std::optional<QString>> JournalThisRun::handle(const QString& link)
{
    auto handling = controller().handle(link);
    co_return co_await handling;
}

QCoro::Task<> JournalThisRun::handledLinks()
{
    // A plain text link: a typed entry with the text exactly, selected.
    qsizetype before = count();
    auto plain =
        handle(QStringLiteral("journalglimm://new?text=") + JournalThisSelfTest::percentEncoded(urlText));
    m_urlEntry = co_await plain;
    {
        // Without an id there is no lookup, and the checks below fail under their own labels.
        const std::optional<Entry> entry = m_urlEntry ? m_model.entry(*m_urlEntry) : std::nullopt;
        m_run.check(entry && entry->source == EntrySource::text && entry->transcript.raw == urlText,
                    QStringLiteral("url new saved a typed entry with the text"));
        m_run.check(entry && entry->client == QStringLiteral("mac"),
                    QStringLiteral("url new entry client is mac"));
        // The first test is needed: two empty optionals compare equal, so a link that made no
        // entry and selected none would otherwise pass.
        m_run.check(m_urlEntry && m_model.selectedID() == m_urlEntry,
                    QStringLiteral("url new selected the entry"));
        m_run.check(count() == before + 1, QStringLiteral("url new added one entry"));
    }

    // A draft link fills the composer and saves nothing.
    before = count();
    auto draft = handle(QStringLiteral("journalglimm://new?text=A%20draft%20line&draft=1"));
    co_await draft;
    co_await m_run.pause(draftPause);
    m_run.check(m_model.showingComposer() && m_model.composerText() == QStringLiteral("A draft line"),
                QStringLiteral("url draft opened the composer prefilled"));
    m_run.check(count() == before, QStringLiteral("url draft saved nothing"));
    m_model.discardComposer();
    // Clears the selection so that the next link has to select the entry itself; one left over
    // from the first link would pass that check without any work.
    m_model.setSelectedID(std::nullopt);

    if (m_urlEntry) {
        auto shown = handle(QStringLiteral("journalglimm://entry/") + *m_urlEntry);
        co_await shown;
        m_run.check(m_model.selectedID() == m_urlEntry, QStringLiteral("url entry selected the entry"));
    }
    auto unknownEntry = handle(QStringLiteral("journalglimm://entry/does-not-exist"));
    co_await unknownEntry;
    // Compared with the selection the link before has left, so a handler that cleared or changed
    // it for an unknown id would fail here.
    m_run.check(m_model.selectedID() == m_urlEntry,
                QStringLiteral("url entry with an unknown id changes nothing"));

    // An import link copies the file in; the file stays where it is.
    const QString importCopy = scratchFile(QStringLiteral("import copy.m4a"));
    copyFile(m_source, importCopy);
    before = count();
    // The path is encoded twice, first as a URL and then as a query value. The space in the file
    // name becomes %20 and then %2520; undoing the query encoding once gives back a valid file
    // URL.
    const QString importURL = QUrl::fromLocalFile(importCopy).toString(QUrl::FullyEncoded);
    auto importing = handle(QStringLiteral("journalglimm://import?file=") +
                            JournalThisSelfTest::percentEncoded(importURL));
    const std::optional<QString> imported = co_await importing;
    {
        const std::optional<Entry> entry = imported ? m_model.entry(*imported) : std::nullopt;
        m_run.check(entry && entry->source == EntrySource::voice && entry->audio.has_value(),
                    QStringLiteral("url import made a voice entry"));
        m_run.check(count() == before + 1 && m_model.selectedID() == imported,
                    QStringLiteral("url import added and selected one entry"));
        m_run.check(QFileInfo::exists(importCopy),
                    QStringLiteral("url import copied (the file is still there)"));
    }

    // One count covers both links that follow, since neither may add an entry. A failure therefore
    // does not tell which of the two was at fault.
    before = count();
    auto nope = handle(QStringLiteral("journalglimm://nope?text=x"));
    co_await nope;
    const QString missing =
        QUrl::fromLocalFile(scratchFile(QStringLiteral("missing.m4a"))).toString(QUrl::FullyEncoded);
    // This file URL goes in with its URL encoding alone, the same form as in the parse case for an
    // import file URL.
    auto missingFile = handle(QStringLiteral("journalglimm://import?file=") + missing);
    co_await missingFile;
    m_run.check(count() == before, QStringLiteral("unknown routes and missing files are ignored"));
}

// The services hand their work to the controller's queue and return; it is
// done once the queue is empty again.
QCoro::Task<> JournalThisRun::waitForService()
{
    // Weak, because the condition is polled later and the controller may be gone by then; that
    // ends the wait just as an empty queue does.
    const QPointer<JournalThisController> watched(&controller());
    auto idle =
        m_run.waitUntil([watched] { return !watched || watched->isIdle(); }, 0.05, serviceWaitSeconds);
    // The outcome of the wait is not used. After 30 s the caller goes on, and its checks of the
    // entry and the count show that the work was not done.
    co_await idle;
}

QCoro::Task<> JournalThisRun::services()
{
    JournalThisBridge& bridge = controller().bridge();
    // Each call has an error slot of its own, so that one call's error can
    // never pass or fail another call's check.
    QMimeData textData;
    textData.setText(serviceText);
    qsizetype before = count();
    const std::optional<QString> textError = bridge.journalThisText(textData);
    auto textWork = waitForService();
    co_await textWork;
    {
        // The service call gives no id back, so the entry is looked up through the selection. The
        // count has to be tested with it, because the selection alone could be an older entry.
        const std::optional<Entry> entry =
            m_model.selectedID() ? m_model.entry(*m_model.selectedID()) : std::nullopt;
        m_run.check(!textError && entry && entry->transcript.raw == serviceText && count() == before + 1,
                    QStringLiteral("service text made a typed entry"));
    }

    const QString serviceCopy = scratchFile(QStringLiteral("service copy.m4a"));
    copyFile(m_source, serviceCopy);
    QMimeData recordingData;
    recordingData.setUrls({QUrl::fromLocalFile(serviceCopy)});
    before = count();
    const std::optional<QString> recordingError = bridge.journalThisRecording(recordingData);
    auto recordingWork = waitForService();
    co_await recordingWork;
    {
        const std::optional<Entry> entry =
            m_model.selectedID() ? m_model.entry(*m_model.selectedID()) : std::nullopt;
        m_run.check(!recordingError && count() == before + 1 && entry && entry->source == EntrySource::voice,
                    QStringLiteral("service recording imported the audio file"));
    }

    const QString notes = scratchFile(QStringLiteral("notes.txt"));
    {
        // The inner block closes the file, and so writes its text out, before the bridge is given
        // its URL.
        QFile file(notes);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            file.write("not audio");
        }
    }
    QMimeData notesData;
    notesData.setUrls({QUrl::fromLocalFile(notes)});
    before = count();
    const std::optional<QString> notesError = bridge.journalThisRecording(notesData);
    // No wait for the queue here: the refusal has to be the result of the call itself.
    m_run.check(notesError.has_value() && count() == before,
                QStringLiteral("service recording refuses a non-audio file"));

    const QMimeData empty;
    const std::optional<QString> emptyError = bridge.journalThisText(empty);
    m_run.check(emptyError.has_value(), QStringLiteral("service text refuses an empty pasteboard"));
}

// Waits until there are at least `target` entries and tells whether they are there. A surplus
// entry ends the wait too, so a caller that needs an exact number has to compare count()
// afterwards.
QCoro::Task<bool> JournalThisRun::waitForCount(qsizetype target, double seconds)
{
    const QPointer<AppModel> model(&m_model);
    auto reached = m_run.waitUntil([model, target] { return !model || model->entries().size() >= target; },
                                   countPollSeconds, seconds);
    const bool result = co_await reached;
    co_return result&& count() >= target;
}

// Has to run before voiceMemos() calls its first setter on the controller; later, the scratch
// folder and the run's own times would be saved as the user's.
void JournalThisRun::saveSettings()
{
    SavedSettings saved;
    saved.enabled = m_defaults->value(JournalThisController::enabledKey);
    saved.folderPath = m_defaults->value(JournalThisController::folderPathKey);
    saved.folderBookmark = m_defaults->value(JournalThisController::folderBookmarkKey);
    saved.stableSeconds = controller().stableSeconds();
    saved.rescanSeconds = controller().rescanSeconds();
    m_saved = saved;
    // Also when the run is cut short: the user's settings come back.
    m_run.addRestore([this] { restoreSettings(); });
}

// Once: by the scenario's own step, else by finish().
void JournalThisRun::restoreSettings()
{
    if (!m_saved) {
        return;
    }
    // Copied and cleared before anything is written, so that a second call, from the restore hook,
    // returns at the top and cannot undo a change made in between.
    const SavedSettings saved = *m_saved;
    m_saved.reset();
    // Comes before the keys are written. The check that settings persist expects this setter to
    // store the switch, so calling it after putBack() would replace the user's value with false.
    controller().setVoiceMemosEnabled(false);
    putBack(*m_defaults, JournalThisController::enabledKey, saved.enabled);
    putBack(*m_defaults, JournalThisController::folderPathKey, saved.folderPath);
    putBack(*m_defaults, JournalThisController::folderBookmarkKey, saved.folderBookmark);
    controller().setStableSeconds(saved.stableSeconds);
    controller().setRescanSeconds(saved.rescanSeconds);
}

// A controller made as the next launch makes it, over the stored settings.
// Making one takes the link hook; the caller hands it back to the live one.
bool JournalThisRun::freshControllerSees(
    const std::function<bool(const JournalThisController&)>& condition) const
{
    // Lives only until the condition has returned, so the condition must not keep a reference to
    // it.
    const JournalThisController fresh(m_defaults);
    return condition(fresh);
}

// One file lies in the folder before the watch starts; then come a new memo, the same memo again
// and a second memo. Counted from the baseline, the expected numbers of new entries are 0, 1, 1
// and 2.
QCoro::Task<> JournalThisRun::voiceMemos()
{
    const double stable =
        m_options.stableSeconds > 0 ? m_options.stableSeconds : controller().stableSeconds();
    // Both pauses are longer than the stable time, so that a memo wrongly taken a second time
    // could get past its stability wait and show up in the count. A stable time of 0.5 s gives
    // about 0.67 s and 1 s.
    const double afterFirstPause = stable * 4 / 3;
    const double afterRescanPause = stable * 2;

    saveSettings();
    // Kept apart from m_saved, which restoreSettings() empties before the last check needs this
    // value.
    const std::optional<QVariant> savedSwitch = m_saved->enabled;
    QDir().mkpath(recordings());
    // Has to be there before the watch is switched on: only then does it belong to the first look,
    // which must list it without importing it.
    copyFile(m_source, QDir(recordings()).filePath(alreadyThereName));

    // Taken before the watch is switched on, so that the wait below can tell a new scan from those
    // finished earlier.
    const qint64 scansBefore = controller().finishedScans();
    controller().setStableSeconds(stable);
    if (m_options.rescanSeconds > 0) {
        controller().setRescanSeconds(m_options.rescanSeconds);
    }
    // Set ahead of the switch, so that switching on starts with the scratch folder and not with
    // the one stored before.
    controller().setFolder(recordings());
    controller().setVoiceMemosEnabled(true);
    co_await m_run.pause(watchStartPause);
    // The first look runs on a worker: on a busy machine it may need longer.
    const QPointer<JournalThisController> watched(&controller());
    auto firstLook = m_run.waitUntil(
        [watched, scansBefore] {
            // A finished scan is not enough while another is still running: a memo dropped in
            // during the first look could be taken for one that was already there.
            return !watched || (watched->finishedScans() > scansBefore && !watched->isScanning());
        },
        0.05, firstLookWaitSeconds);
    co_await firstLook;
    m_run.check(!controller().watchProblem(), QStringLiteral("watching the scratch folder"));
    m_run.check(readIndex(m_store->rootURL()).baselinedFolders.contains(recordings()),
                QStringLiteral("first look recorded the folder"));

    // Counted after the first look, so an entry wrongly made from the file already there could be
    // part of this number and go unnoticed. The date check further down covers that case.
    const qsizetype baseline = count();
    QElapsedTimer elapsed;
    elapsed.start();
    copyFile(m_source, QDir(recordings()).filePath(firstMemoName));
    auto firstWait = waitForCount(baseline + 1, memoWaitSeconds);
    const bool first = co_await firstWait;
    // For the log alone; the check uses the result of the wait. The time includes the polling
    // step, so it can be about 0.25 s longer than the import took.
    m_run.say(
        QStringLiteral("first memo imported after %1 s").arg(double(elapsed.elapsed()) / 1000, 0, 'f', 1));
    m_run.check(first, QStringLiteral("a new voice memo became an entry"));
    const std::optional<QDateTime> firstDate = JournalThisController::voiceMemoNameDate(firstMemoName);
    // Only the date part of the name matters here, so the rest may differ from alreadyThereName.
    const std::optional<QDateTime> alreadyDate =
        JournalThisController::voiceMemoNameDate(QStringLiteral("20240101 000000-x"));
    bool dated = false;
    // Starts as false when the name gives no date. nearDate() would then match no entry, and the
    // check would pass without having compared anything.
    bool leftAlone = alreadyDate.has_value();
    for (const Entry& entry : m_model.entries()) {
        dated = dated || (entry.source == EntrySource::voice && nearDate(entry.createdAt, firstDate));
        leftAlone = leftAlone && !nearDate(entry.createdAt, alreadyDate);
    }
    m_run.check(dated, QStringLiteral("the memo entry is dated by its Voice Memos name"));
    m_run.check(leftAlone, QStringLiteral("the memo already in the folder was left alone"));
    co_await m_run.pause(afterFirstPause);

    m_run.check(count() == baseline + 1, QStringLiteral("the memo was imported once"));
    QFile::remove(QDir(recordings()).filePath(firstMemoName));
    copyFile(m_source, QDir(recordings()).filePath(firstMemoName));
    // Asks for a scan outright, so that the check does not depend on a folder event for the
    // replaced file.
    controller().scan(QStringLiteral("self-test"));
    co_await m_run.pause(afterRescanPause);
    m_run.check(count() == baseline + 1,
                QStringLiteral("the same file again under the same name imports nothing"));

    copyFile(m_source, QDir(recordings()).filePath(secondMemoName));
    auto secondWait = waitForCount(baseline + 2, memoWaitSeconds);
    const bool second = co_await secondWait;
    m_run.check(second, QStringLiteral("a second memo became one more entry"));
    // The wait ends with the second new entry; this pause gives a surplus import time to appear
    // before the exact count.
    co_await m_run.pause(secondMemoPause);
    m_run.check(count() == baseline + 2, QStringLiteral("exactly one more"));

    const VoiceMemosIndex index = readIndex(m_store->rootURL());
    const auto withEntry =
        std::count_if(index.files.cbegin(), index.files.cend(),
                      [](const VoiceMemosIndex::Item& item) { return item.entryID.has_value(); });
    // The three items are the file already there, without an entry id, and the two memos, each
    // with one. Copying the first memo in again must not have added a fourth.
    m_run.check(index.files.size() == 3 && withEntry == 2,
                QStringLiteral("voice-memos.json lists 2 imports and 1 left alone"));
    m_run.check(QFileInfo::exists(QDir(recordings()).filePath(firstMemoName)) &&
                    QFileInfo::exists(QDir(recordings()).filePath(secondMemoName)),
                QStringLiteral("voice memos are copied, never moved"));

    // Both paths are cleaned before they are compared, so that a doubled or trailing slash makes
    // no difference. The check has to come before restoreSettings(), while the scratch values are
    // still stored.
    const QString wanted = QDir::cleanPath(recordings());
    m_run.check(freshControllerSees([&wanted](const JournalThisController& fresh) {
                    const std::optional<QString> folder = fresh.voiceMemosFolder();
                    return fresh.voiceMemosEnabled() && folder && QDir::cleanPath(*folder) == wanted;
                }),
                QStringLiteral("settings persist (switch and folder)"));

    restoreSettings();
    // A switch that was absent or is stored as another type is expected to read as off: a stored
    // text "true" counts as false here, a stored bool true as true.
    const bool expectedSwitch =
        savedSwitch && savedSwitch->typeId() == QMetaType::Bool ? savedSwitch->toBool() : false;
    m_run.check(freshControllerSees([expectedSwitch](const JournalThisController& fresh) {
                    return fresh.voiceMemosEnabled() == expectedSwitch;
                }),
                QStringLiteral("settings restored"));

    // The fresh controllers took the link hook when they were made: links
    // from later launches go to the live controller again.
    InboundLinks::install(
        [bridge = QPointer<JournalThisBridge>(&controller().bridge())](const QString& link) {
            // The hook may outlive the bridge it points to; a link that arrives after that is
            // dropped.
            if (bridge) {
                bridge->handleLink(link);
            }
        });
}

// Each way out calls finish() itself, the early ones after a failed check that names the reason;
// the caller does not do it.
QCoro::Task<> JournalThisRun::run()
{
    controller().setConfirmsExternalActions(false);
    co_await m_run.pause(settlePause);
    // Read after the pause, which gives the model time to open its library. A null store ends the
    // run, as the phases cannot work without one.
    m_store = m_model.store();
    if (!m_store) {
        m_run.check(false, QStringLiteral("library open"));
        m_run.finish();
        co_return;
    }
    log(journalThisPrefix + QStringLiteral("start library=%1 entries=%2 tidy=%3")
                                .arg(m_store->rootURL())
                                .arg(count())
                                .arg(SelfTestRun::boolean(m_model.composerTidies())));
    if (!makeScratch()) {
        m_run.check(false, QStringLiteral("a private scratch folder"));
        m_run.finish();
        co_return;
    }
    const std::optional<QString> source = sourceAudio();
    if (!source) {
        m_run.check(false, QStringLiteral("the library has a voice entry to copy audio from"));
        m_run.finish();
        co_return;
    }
    m_source = *source;

    // From here on the results of the checks are not looked at, so a failure in one phase does not
    // keep the later ones from running.
    parsing();
    auto links = handledLinks();
    co_await links;
    auto service = services();
    co_await service;
    auto memos = voiceMemos();
    co_await memos;
    m_run.say(QStringLiteral("entries now ") + QString::number(count()));
    m_run.finish();
}

} // namespace

QList<JournalThisSelfTest::ParseCase> JournalThisSelfTest::parseCases()
{
    return {
        {QStringLiteral("journalglimm://new?text=Hi%20there"),
         JournalThisRoute::newEntry(QStringLiteral("Hi there"), false), false, QStringLiteral("parse new")},
        {QStringLiteral("journalglimm://new?text=Hi&draft=1"),
         JournalThisRoute::newEntry(QStringLiteral("Hi"), true), false, QStringLiteral("parse new draft")},
        {QStringLiteral("journalglimm://new"), JournalThisRoute::newEntry(QString(), true), false,
         QStringLiteral("parse new without text opens the composer")},
        {QStringLiteral("journalglimm://record"), JournalThisRoute::record(), false,
         QStringLiteral("parse record")},
        {QStringLiteral("journalglimm://import?file=file:///tmp/a%20b.m4a"),
         JournalThisRoute::importFile(QStringLiteral("/tmp/a b.m4a")), false,
         QStringLiteral("parse import file URL")},
        {QStringLiteral("journalglimm://import?file=%2Ftmp%2Fc.m4a"),
         JournalThisRoute::importFile(QStringLiteral("/tmp/c.m4a")), false,
         QStringLiteral("parse import path")},
        {QStringLiteral("journalglimm://entry/2025-01-01_073000_abcde"),
         JournalThisRoute::entry(QStringLiteral("2025-01-01_073000_abcde")), false,
         QStringLiteral("parse entry")},
        {QStringLiteral("journalglimm://launch-missiles"), JournalThisRoute::unknown({}), true,
         QStringLiteral("parse unknown route")},
        {QStringLiteral("journalglimm://entry/../x"), JournalThisRoute::unknown({}), true,
         QStringLiteral("parse entry rejects ..")},
    };
}

bool JournalThisSelfTest::matches(const ParseCase& parseCase, const JournalThisRoute& route)
{
    return parseCase.caseOnly ? route.kind == parseCase.expected.kind : route == parseCase.expected;
}

// Works on the UTF-8 bytes, so one character can give several escapes: "é-1" becomes %C3%A9%2D1.
QString JournalThisSelfTest::percentEncoded(const QString& text)
{
    // toPercentEncoding keeps "-._~" as well unless they are named again.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArray(), QByteArrayLiteral("-._~")));
}

QCoro::Task<> JournalThisSelfTest::run(AppModel& model)
{
    Options options;
    bool ok = false;
    // An unset variable reads as an empty string, which is no number, so the defaults of Options
    // stay. The same goes for other text, zero and negative values. "0.5" sets both times to half
    // a second.
    const double seconds = qEnvironmentVariable(secondsVariable).toDouble(&ok);
    if (ok && seconds > 0) {
        options.stableSeconds = seconds;
        options.rescanSeconds = seconds;
    }
    // Named first: g++ 12 destroys a temporary inside a co_await twice.
    QCoro::Task<> running = run(model, std::move(options));
    co_await running;
}

// The model is held by reference for the whole run and has to live until the run has ended.
QCoro::Task<> JournalThisSelfTest::run(AppModel& model, Options options)
{
    // The run's state lives on the heap: the scenario may outlive a caller
    // that dropped its task.
    const auto scenario = std::make_shared<JournalThisRun>(model, std::move(options));
    QCoro::Task<> running = scenario->run();
    co_await running;
}

} // namespace jg
