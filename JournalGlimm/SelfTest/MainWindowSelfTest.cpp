/*
 * Walks the main window's model through everyday operations on one entry and writes what it finds,
 * without judging it. UIRun keeps the entry's id, a copy of the entry from the start and its audio
 * path, and run() awaits the steps in a fixed order, since later ones build on what earlier ones
 * leave behind. The model can go away during a wait, so gone() is asked before the model is used
 * again. The free functions ahead of the class turn model and store state into printable values,
 * with a fallback where something is absent.
 */
#include "JournalGlimm/SelfTest/MainWindowSelfTest.h"

#include "JournalCore/Export/JournalExporter.h"
#include "JournalCore/Files/PrivateScratch.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/Log.h"
#include "JournalGlimm/Foundation/RollingLog.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/L10n/MoodText.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Playback/AudioPlayerController.h"
#include "JournalGlimm/SelfTest/SelfTestRun.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Sidebar/EntryFilter.h"
#include "JournalGlimm/Sidebar/SidebarSections.h"
#include "JournalGlimm/Sidebar/SidebarState.h"
#include "JournalGlimm/Style/Palette.h"
#include "Platform/HotKey/GlobalHotkeyService.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QTimeZone>
#include <QUuid>
#include <sys/stat.h>
#include <unistd.h>

namespace jg {

namespace {

const QString mainWindowPrefix = QStringLiteral("self-test-ui: ");
const QString noMatch = QStringLiteral("zzzz-no-match");
// filters() puts this tag on the chosen entry and then expects a list of just that entry, which
// holds as long as no other entry carries it.
const QString filterTag = QStringLiteral("selftest-filter");
// One-second waits in retidy(), so a rerun gets about a minute before its state is reported as it
// stands.
constexpr int rerunWaits = 60;

// The default end of a run. Success leaves through quit(); failure uses _exit(), which runs no
// destructors and no exit handlers, so the log has to be flushed by hand first.
void endProcess(int exitCode)
{
    if (exitCode == 0) {
        QCoreApplication::quit();
        return;
    }
    // At once, as the launch work ends a run without entries: nothing of the
    // library may be touched on the way out.
    RollingLog::shared().flush();
    _exit(exitCode);
}

QString count(qsizetype value)
{
    return QString::number(value);
}

QString orNone(const std::optional<QString>& text)
{
    return text.value_or(QStringLiteral("none"));
}

// Keeps the order of the entries, which clearSearch() needs: it compares the result with the
// sidebar's order, not just its members.
QStringList ids(const QList<Entry>& entries)
{
    QStringList result;
    for (const Entry& entry : entries) {
        result.append(entry.id);
    }
    return result;
}

// "Re&view" → "Review", "A && B" → "A & B".
QString menuTitleWithoutMnemonic(const QString& text)
{
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A '&' with a character after it is dropped and that character is taken as it is. In "A
        // && B" the first sign goes and the second stays; a '&' at the very end is kept.
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;
        }
        result.append(text[i]);
    }
    return result;
}

QString menuTitle(const AppModel& model, const QKeySequence& shortcut)
{
    const QWidget* window = model.mainWindow();
    const QMenuBar* bar = window == nullptr ? nullptr : window->findChild<QMenuBar*>();
    const QAction* item = bar == nullptr ? nullptr : AppModel::menuItem(bar, shortcut);
    return item == nullptr ? QStringLiteral("none") : menuTitleWithoutMnemonic(item->text());
}

// Takes the window's own focusWidget(), which Qt remembers even while the window is not active.
// The key steps call this first, so they do not start inside a field that an earlier step left.
void clearFocus(const AppModel& model)
{
    if (QWidget* window = model.mainWindow()) {
        if (QWidget* focus = window->focusWidget()) {
            focus->clearFocus();
        }
    }
}

// The rate as "1.5" or "1.0": the shortest form, with at least one
// fractional digit.
QString rateText(float rate)
{
    QString text = SelfTestRun::number(rate);
    if (!text.contains(u'.')) {
        text += QStringLiteral(".0");
    }
    return text;
}

QString oneDecimal(double seconds)
{
    // asprintf formats in the C locale, whatever the user's.
    return QString::asprintf("%.1f", seconds);
}

// Reads the store instead of the model's list, so a caller can compare what was written with what
// the model shows. A missing store and a load that throws look the same, and callers choose what
// that absence means.
std::optional<Entry> storedEntry(const AppModel& model, const QString& id)
{
    if (!model.store()) {
        return std::nullopt;
    }
    try {
        return model.store()->load(id);
    } catch (...) {
        return std::nullopt;
    }
}

QStringList modelTags(const AppModel& model, const QString& id)
{
    const std::optional<Entry> entry = model.entry(id);
    return entry ? entry->tags : QStringList{};
}

QStringList visibleWindowTitles()
{
    QStringList titles;
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible()) {
            titles.append(widget->windowTitle());
        }
    }
    return titles;
}

// The folder the exported entry is written to: inside the per-user private
// scratch folder, never the shared temporary folder, since it holds the
// entry's text. Empty when it cannot be made.
QString makeExportFolder()
{
    try {
        const QString path = PrivateScratch::folder() + QStringLiteral("/gl-selftest-") +
                             QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        // mkdir() sets the owner-only mode in the call that makes the folder, so there is no
        // moment at which others could open it, and it fails on an existing path instead of taking
        // that over.
        if (::mkdir(QFile::encodeName(path).constData(), 0700) == 0) {
            return path;
        }
    } catch (...) {
    }
    return {};
}

bool isRerunSettled(const AppModel& model, const QString& id)
{
    const std::optional<Entry> entry = model.entry(id);
    // An entry held for the account goes no further until someone signs in.
    return entry &&
           (PipelineStages::isTerminal(entry->pipeline.stage) || entry->pipeline.planBlock().has_value());
}

// Lives in the frame of the coroutine that awaits it, so its members outlast the waits inside the
// steps. m_model is a plain reference, usable only while m_alive is set.
class UIRun {
public:
    // The clock goes in as a shared pointer, so the run can hold it beyond the model's life. The
    // third value stays empty because this run ends through m_end.
    UIRun(AppModel& model, MainWindowSelfTest::End end)
        : m_model(model), m_alive(&model), m_end(std::move(end)),
          m_run({mainWindowPrefix, model.clock().shared_from_this(), {}})
    {
    }

    QCoro::Task<> run();

private:
    // To be asked after a wait, before m_model is touched. A step that finds it true just returns,
    // so run() asks again after awaiting a step.
    bool gone() const { return !m_alive || m_run.isStopped(); }
    void say(const QString& text) { m_run.say(text); }
    QString filteredCount() const { return count(m_model.filteredEntries().size()); }

    void search();
    void clearSearch();
    QCoro::Task<> play();
    QCoro::Task<> edit();
    void facts();
    QCoro::Task<> settingsWindow();
    QCoro::Task<> retidy();
    QCoro::Task<> sync();
    void filters();
    QCoro::Task<> exportAndShow();
    QCoro::Task<> deleteAndUndo();
    QCoro::Task<> finalDelete();
    QCoro::Task<> styles();

    AppModel& m_model;
    QPointer<AppModel> m_alive;
    MainWindowSelfTest::End m_end;
    SelfTestRun m_run;
    // The entry as it was when the run began; later edits do not reach this copy, and edit()
    // builds the new body on its text.
    Entry m_chosen;
    QString m_id;
    // Taken by deleteAndUndo() while the entry is still in the model, so finalDelete() can look
    // for the file after the entry has gone.
    std::optional<QString> m_audio;
};

// The order matters: search() leaves a search for clearSearch() to report and undo, play() loads
// the audio that Space then acts on, retidy() starts from the title and tags edit() left, and the
// deletes come after the steps that need the entry.
QCoro::Task<> UIRun::run()
{
    // The store and the entry list are asked for after this wait, so that a library still opening
    // is not taken for an empty one.
    co_await m_run.pause(1.5);
    if (gone()) {
        co_return;
    }
    if (!m_model.store() || m_model.entries().isEmpty()) {
        log(mainWindowPrefix + QStringLiteral("FAIL no entries to test with"));
        m_end(1);
        co_return;
    }
    m_chosen = m_model.entries().first();
    m_id = m_chosen.id;
    m_model.setSelectedID(m_id);
    say(QStringLiteral("selected ") + m_id + QStringLiteral(" title=") + m_chosen.displayTitle());

    search();
    co_await m_run.pause(0.6);
    if (gone()) {
        co_return;
    }
    clearSearch();
    co_await play();
    if (gone()) {
        co_return;
    }
    co_await edit();
    if (gone()) {
        co_return;
    }
    facts();
    MainWindowSelfTest::keyboard(m_model, m_run, m_id);
    co_await settingsWindow();
    if (gone()) {
        co_return;
    }
    co_await retidy();
    if (gone()) {
        co_return;
    }
    co_await sync();
    if (gone()) {
        co_return;
    }
    filters();
    co_await exportAndShow();
    if (gone()) {
        co_return;
    }
    co_await deleteAndUndo();
    if (gone()) {
        co_return;
    }
    co_await finalDelete();
    if (gone()) {
        co_return;
    }
    co_await styles();
    if (gone()) {
        co_return;
    }
    say(QStringLiteral("complete"));
    // The mere presence of the hold keeps the window up for screenshots.
    if (!qEnvironmentVariableIsSet("GL_SELFTEST_HOLD")) {
        m_end(0);
    }
}

void UIRun::search()
{
    m_model.setSearchText(noMatch);
    say(QStringLiteral("search '") + noMatch + QStringLiteral("' -> ") + filteredCount() +
        QStringLiteral(" entries"));
    // Takes the first word of the title, so "Morning walk" searches for "Morning". Leading blanks
    // yield no part, and a title without a word gives an empty search text, the same as clearing
    // the search.
    const QStringList words = m_chosen.displayTitle().split(u' ', Qt::SkipEmptyParts);
    const QString word = words.isEmpty() ? QString() : words.first();
    m_model.setSearchText(word);
    say(QStringLiteral("search '") + word + QStringLiteral("' -> ") + filteredCount() +
        QStringLiteral(" entries"));
}

void UIRun::clearSearch()
{
    qsizetype snippets = 0;
    for (const SidebarSection& section : m_model.sidebarSections()) {
        for (const SidebarDay& day : section.days) {
            for (const RowModel& row : day.rows) {
                snippets += row.snippet ? 1 : 0;
            }
        }
    }
    // Compares order as well as members: the same two ids the other way round give
    // matchesFilter=false. It has to be read before the search text is cleared below.
    const bool matches = m_model.sidebar().orderedIDs() == ids(m_model.filteredEntries());
    say(QStringLiteral("sidebar after search: filtered=") +
        SelfTestRun::boolean(m_model.sidebarIsFiltered()) + QStringLiteral(" rows=") +
        count(m_model.sidebarResultCount()) + QStringLiteral(" matchesFilter=") +
        SelfTestRun::boolean(matches) + QStringLiteral(" snippets=") + count(snippets));
    m_model.setSearchText(QString());
    say(QStringLiteral("sidebar after clearing: filtered=") +
        SelfTestRun::boolean(m_model.sidebarIsFiltered()) + QStringLiteral(" rows=") +
        count(m_model.sidebarResultCount()) + QStringLiteral(" of ") + count(m_model.entries().size()) +
        QStringLiteral(" loaded=") + SelfTestRun::boolean(m_model.isLoaded()));
}

QCoro::Task<> UIRun::play()
{
    const std::optional<QString> audio = m_model.audioURL(m_chosen);
    if (!audio) {
        co_return;
    }
    AudioPlayerController& player = m_model.player();
    player.load(*audio);
    player.play();
    co_await m_run.pause(2);
    if (gone()) {
        co_return;
    }
    say(QStringLiteral("player playing=") + SelfTestRun::boolean(player.isPlaying()) +
        QStringLiteral(" time=") + oneDecimal(player.currentTime()) + QStringLiteral(" duration=") +
        oneDecimal(player.duration()));
    player.setRate(1.5f);
    player.pause();
    say(QStringLiteral("player paused, rate=") + rateText(player.rate()));
}

QCoro::Task<> UIRun::edit()
{
    m_model.updateTitle(m_id, QStringLiteral("Self-test title"));
    // Added with a hash sign and capitals but removed below as "selftest", so the two tag lists
    // show what the model does with the spelling.
    m_model.addTag(m_id, QStringLiteral("#SelfTest"));
    // Builds on the text from the start of the run, and the marker sentence at its end is what
    // bodyEndsWith= looks for in the stored entry.
    m_model.updateBody(m_id, m_chosen.displayText() + QStringLiteral("\n\nAppended by self-test."));
    co_await m_run.pause(0.5);
    if (gone()) {
        co_return;
    }
    // The half second above leaves time for the edits to reach the store, which is read here. If
    // the entry cannot be read, the line is left out.
    if (const std::optional<Entry> stored = storedEntry(m_model, m_id)) {
        say(QStringLiteral("edited title=") + stored->title + QStringLiteral(" tags=") +
            SelfTestRun::list(stored->tags) + QStringLiteral(" revision=") +
            QString::number(stored->revision) + QStringLiteral(" bodyEndsWith=") +
            SelfTestRun::boolean(stored->displayText().endsWith(QStringLiteral("Appended by self-test."))));
    }
    m_model.removeTag(m_id, QStringLiteral("selftest"));
    say(QStringLiteral("tags after remove=") + SelfTestRun::list(modelTags(m_model, m_id)));
}

void UIRun::facts()
{
    m_model.copyMarkdown(m_id);
    const QString copied = QApplication::clipboard()->text();
    say(QStringLiteral("clipboard starts with '") + copied.left(14) + QStringLiteral("' length=") +
        count(copied.size()));
    AppSettings& settings = m_model.settings();
    say(QStringLiteral("hotkey enabled=") + SelfTestRun::boolean(settings.hotkeyEnabled()) +
        QStringLiteral(" registered=") + SelfTestRun::boolean(m_model.hotkeys().isRegistered()));
    say(QStringLiteral("keys elevenlabs=") + SelfTestRun::boolean(m_model.hasElevenLabsKey()) +
        QStringLiteral(" deepseek=") + SelfTestRun::boolean(m_model.hasDeepSeekKey()));
    const Entry current = m_model.entry(m_id).value_or(m_chosen);
    say(QStringLiteral("export name='") +
        JournalExporter::fileBaseName(current, L10n::localeId(), QTimeZone::systemTimeZone()) +
        QStringLiteral(".md'"));
    const std::optional<Entry> entry = m_model.entry(m_id);
    say(QStringLiteral("edited since last run=") +
        SelfTestRun::boolean(entry && AppModel::isEditedAfterProcessing(*entry)));
}

QCoro::Task<> UIRun::settingsWindow()
{
    say(QStringLiteral("menu bar enabled=") + SelfTestRun::boolean(m_model.settings().menuBarEnabled()));
    // Raises a request and opens nothing itself, so the window gets two seconds to appear before
    // the titles are listed.
    m_model.raiseSettingsOpenRequest();
    co_await m_run.pause(2);
    if (gone()) {
        co_return;
    }
    say(QStringLiteral("visible windows=") + SelfTestRun::list(visibleWindowTitles()));
    m_model.showMainWindow();
}

QCoro::Task<> UIRun::retidy()
{
    // The model may hold the request back until it is confirmed. The pending one is then copied,
    // cleared and started with its own values, as a user's yes would do.
    m_model.requestRerun(m_id, RerunMode::tidy);
    const std::optional<PendingRerun> pending = m_model.pendingRerun();
    say(QStringLiteral("re-tidy asks to confirm=") + SelfTestRun::boolean(pending.has_value()));
    if (pending) {
        m_model.setPendingRerun(std::nullopt);
        m_model.rerun(pending->id, pending->mode, pending->languageHint);
    }
    // Ends early once the entry is settled; after sixty rounds the report below shows the stage
    // reached so far.
    for (int wait = 0; wait < rerunWaits; ++wait) {
        co_await m_run.pause(1);
        if (gone()) {
            co_return;
        }
        if (isRerunSettled(m_model, m_id)) {
            break;
        }
    }
    co_await m_run.pause(0.3);
    if (gone()) {
        co_return;
    }
    const std::optional<Entry> entry = m_model.entry(m_id);
    if (!entry) {
        co_return;
    }
    say(QStringLiteral("re-tidy stage=") + PipelineStages::rawValue(entry->pipeline.stage) +
        QStringLiteral(" title=") + entry->title + QStringLiteral(" error=") +
        orNone(entry->pipeline.lastError));
    const bool offered = m_model.rerunUndo() && m_model.rerunUndo()->id == m_id;
    say(QStringLiteral("undo offered=") + SelfTestRun::boolean(offered));
    if (offered && entry->pipeline.stage == PipelineStage::done) {
        m_model.undoRerun();
        const std::optional<Entry> undone = m_model.entry(m_id);
        say(QStringLiteral("after undo title=") + (undone ? undone->title : QString()) +
            QStringLiteral(" tags=") + SelfTestRun::list(modelTags(m_model, m_id)));
    }
}

QCoro::Task<> UIRun::sync()
{
    // Nothing here waits for the sync to end; the line reports what is known after four seconds.
    m_model.requestSync(false);
    co_await m_run.pause(4);
    if (gone()) {
        co_return;
    }
    const std::optional<Entry> entry = m_model.entry(m_id);
    say(QStringLiteral("sync message=") + orNone(m_model.settings().lastSyncMessage()) +
        QStringLiteral(" synced=") + SelfTestRun::boolean(entry && m_model.isSynced(*entry)));
}

void UIRun::filters()
{
    const std::optional<Entry> entry = m_model.entry(m_id);
    if (!entry) {
        return;
    }
    const qint64 reveals = m_model.sidebarRevealRequest();
    const QString mood = entry->mood.value_or(QStringLiteral("calm"));
    m_model.filterByMood(mood);
    // includesEntry= means that the list is as expected. An entry with a mood must be listed under
    // it; one without is filtered by "calm" and must not be listed, so listed=false gives true.
    const bool listed = ids(m_model.filteredEntries()).contains(m_id);
    // Without a mood of its own the entry must stay out of a mood's list.
    const bool includes = entry->mood ? listed : !listed;
    say(QStringLiteral("mood filter '") + MoodText::filterKey(mood).value_or(QString()) +
        QStringLiteral("' -> ") + filteredCount() + QStringLiteral(" entries, includesEntry=") +
        SelfTestRun::boolean(includes) + QStringLiteral(" revealRequested=") +
        SelfTestRun::boolean(m_model.sidebarRevealRequest() > reveals));

    m_model.setActiveFilter(std::nullopt);
    m_model.addTag(m_id, filterTag);
    m_model.filterByTag(filterTag);
    const bool chip = m_model.activeFilter() == EntryFilter::tag(filterTag);
    say(QStringLiteral("tag filter chip=") + SelfTestRun::boolean(chip) + QStringLiteral(" -> ") +
        filteredCount() + QStringLiteral(" entries, onlyThisEntry=") +
        SelfTestRun::boolean(ids(m_model.filteredEntries()) == QStringList{m_id}));

    // The search is added to the tag filter that is still set, so the count shows whether the two
    // narrow the list together.
    m_model.setSearchText(noMatch);
    say(QStringLiteral("tag filter + search '") + noMatch + QStringLiteral("' -> ") + filteredCount() +
        QStringLiteral(" entries"));
    m_model.setSearchText(QString());
    m_model.setActiveFilter(std::nullopt);

    // Counts on the tag added above still being the entry's last one, so the entry's own tags
    // stay.
    m_model.removeLastTag(m_id);
    say(QStringLiteral("tag filter cleared -> ") + filteredCount() + QStringLiteral(" entries, tags=") +
        SelfTestRun::list(modelTags(m_model, m_id)));
}

QCoro::Task<> UIRun::exportAndShow()
{
    std::optional<Entry> entry = m_model.entry(m_id);
    // If the chosen entry is gone, the first one of the list is exported and shown instead; with
    // an empty list the step writes nothing.
    if (!entry && !m_model.entries().isEmpty()) {
        entry = m_model.entries().first();
    }
    if (!entry) {
        co_return;
    }
    const QString folder = makeExportFolder();
    const QString name =
        JournalExporter::fileBaseName(*entry, L10n::localeId(), QTimeZone::systemTimeZone()) +
        QStringLiteral(".md");
    // An empty target skips performExport() and goes to the failure line, which shows the model's
    // notice or "?" if there is none.
    const QString target = folder.isEmpty() ? QString() : folder + u'/' + name;
    if (!target.isEmpty() && m_model.performExport(*entry, target)) {
        QFile file(target);
        // Reads the file back from disk; an unreadable one gives 0 chars. The count is in UTF-16
        // units of the decoded text, so an "é" counts once although it takes two bytes.
        const QString text = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        say(QStringLiteral("export wrote ") + name + QStringLiteral(" (") + count(text.size()) +
            QStringLiteral(" chars, frontMatter=") +
            SelfTestRun::boolean(text.startsWith(QStringLiteral("---"))) + QStringLiteral(")"));
    } else {
        const std::optional<ActionNotice> notice = m_model.actionNotice();
        say(QStringLiteral("export failed: ") + (notice ? notice->message : QStringLiteral("?")));
    }
    if (!folder.isEmpty()) {
        QDir(folder).removeRecursively();
    }

    // The random part keeps the parent folder from existing, so this export is meant to fail and
    // to leave a notice.
    const QString missing = QStringLiteral("/nonexistent-") +
                            QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                            QStringLiteral("/x.md");
    const bool written = m_model.performExport(*entry, missing);
    const std::optional<ActionNotice> notice = m_model.actionNotice();
    say(QStringLiteral("export to a missing folder ok=") + SelfTestRun::boolean(written) +
        QStringLiteral(" card='") + (notice ? notice->message : QStringLiteral("none")) +
        QStringLiteral("'"));
    m_model.setActionNotice(std::nullopt);

    m_model.showInFinder(entry->id);
    co_await m_run.pause(1.5);
    if (gone()) {
        co_return;
    }
    // The desktop does not tell which other application is in front.
    say(QStringLiteral("show in Finder -> frontmost=none"));
    // Where no file manager answers, the window says so in a note; it would
    // stand in front of the steps that follow.
    if (QWidget* window = m_model.mainWindow()) {
        for (QMessageBox* note : window->findChildren<QMessageBox*>()) {
            if (note->isVisible()) {
                note->close();
            }
        }
    }
    m_model.showMainWindow();
}

QCoro::Task<> UIRun::deleteAndUndo()
{
    const qsizetype before = m_model.entries().size();
    const std::optional<Entry> entry = m_model.entry(m_id);
    m_audio = entry ? m_model.audioURL(*entry) : std::nullopt;
    m_model.requestDelete(m_id);
    say(QStringLiteral("pending delete=") + orNone(m_model.pendingDeleteID()));
    m_model.confirmDelete();
    // Looks at the store right after the delete, when the entry can be marked as deleted while its
    // audio file still exists. audioKept= is also false for an entry that had no audio.
    const std::optional<Entry> stored = storedEntry(m_model, m_id);
    say(QStringLiteral("after delete entries=") + count(before) + QStringLiteral("->") +
        count(m_model.entries().size()) + QStringLiteral(" undo offered=") +
        SelfTestRun::boolean(m_model.deleteUndo() && m_model.deleteUndo()->id == m_id) +
        QStringLiteral(" tombstone=") + SelfTestRun::boolean(stored && stored->deleted) +
        QStringLiteral(" audioKept=") + SelfTestRun::boolean(m_audio && QFile::exists(*m_audio)));
    m_model.showMainWindow();
    co_await m_run.pause(0.8);
    if (gone()) {
        co_return;
    }

    // The undo key is to reach the model and not a text field that has the focus.
    clearFocus(m_model);
    const bool handled = m_model.handleCommandKey(QStringLiteral("z"), m_model.mainWindow());
    // Falls back on a direct undo, so that finalDelete() has an entry to delete; the line still
    // tells that the key was not handled.
    if (!handled) {
        m_model.undoDelete();
    }
    const std::optional<Entry> restored = m_model.entry(m_id);
    // restored= is read from the model and deleted= from the store; a stored entry that cannot be
    // read counts as deleted.
    const std::optional<Entry> reread = storedEntry(m_model, m_id);
    say(QStringLiteral("undo via cmd-Z=") + SelfTestRun::boolean(handled) + QStringLiteral(" restored=") +
        SelfTestRun::boolean(restored.has_value()) + QStringLiteral(" deleted=") +
        SelfTestRun::boolean(!reread || reread->deleted) + QStringLiteral(" selected=") +
        SelfTestRun::boolean(m_model.selectedID() == m_id) + QStringLiteral(" audio=") +
        SelfTestRun::boolean(restored && m_model.audioURL(*restored)) + QStringLiteral(" entries=") +
        count(m_model.entries().size()));
}

QCoro::Task<> UIRun::finalDelete()
{
    m_model.requestDelete(m_id);
    m_model.confirmDelete();
    // Past the delete's undo window, so the model makes the delete final.
    co_await m_run.pause(11);
    if (gone()) {
        co_return;
    }
    // Fifteen seconds in all lie between the delete and the reading, so the removal of the audio
    // and a sync have time to run.
    co_await m_run.pause(4);
    if (gone()) {
        co_return;
    }
    const std::optional<Entry> stored = storedEntry(m_model, m_id);
    say(QStringLiteral("after delete window entries=") + count(m_model.entries().size()) +
        QStringLiteral(" undo offered=") + SelfTestRun::boolean(m_model.deleteUndo().has_value()) +
        QStringLiteral(" tombstone=") + SelfTestRun::boolean(stored && stored->deleted) +
        QStringLiteral(" audioRemoved=") + SelfTestRun::boolean(!m_audio || !QFile::exists(*m_audio)) +
        QStringLiteral(" sync message=") + orNone(m_model.settings().lastSyncMessage()));
}

QCoro::Task<> UIRun::styles()
{
    AppSettings& settings = m_model.settings();
    // Kept as an optional, so a user without an override gets none back instead of a fixed style.
    const std::optional<AppStyle> saved = settings.styleOverride();
    QStringList results;
    for (const AppStyle style : {AppStyle::paper, AppStyle::ink, AppStyle::midnight}) {
        settings.setStyleOverride(style);
        co_await m_run.pause(0.3);
        if (gone()) {
            co_return;
        }
        results.append(AppStyles::rawValue(style) + u'=' + AppModel::resolvedPaperHex());
    }
    settings.setStyleOverride(saved);
    say(QStringLiteral("styles ") + results.join(u' ') + QStringLiteral(" restored=") +
        AppStyles::rawValue(settings.activeStyle()) + QStringLiteral(" generation=") +
        QString::number(Palette::generation()));
}

} // namespace

namespace MainWindowSelfTest {

QCoro::Task<> run(AppModel& model)
{
    return run(model, &endProcess);
}

QCoro::Task<> run(AppModel& model, End end)
{
    UIRun ui(model, std::move(end));
    co_await ui.run();
}

// Has no waits of its own, so it needs no gone() check between its steps.
void keyboard(AppModel& model, SelfTestRun& run, const QString& id)
{
    QWidget* window = model.mainWindow();
    AudioPlayerController& player = model.player();
    clearFocus(model);
    const bool wasPlaying = player.isPlaying();
    const bool space = model.handleKey(Qt::Key_Space, window);
    run.say(QStringLiteral("space on entry handled=") + SelfTestRun::boolean(space) +
            QStringLiteral(" playing ") + SelfTestRun::boolean(wasPlaying) + QStringLiteral("->") +
            SelfTestRun::boolean(player.isPlaying()));
    // Stops what Space started, so no sound runs on into the next steps.
    if (player.isPlaying()) {
        player.pause();
    }

    const bool escape = model.handleKey(Qt::Key_Escape, window);
    run.say(QStringLiteral("escape handled=") + SelfTestRun::boolean(escape) + QStringLiteral(" selected=") +
            orNone(model.selectedID()));
    // Escape may have cleared the selection; the entry is selected again for the steps after this
    // one.
    model.setSelectedID(id);

    run.say(QStringLiteral("find menu item=") + menuTitle(model, QKeySequence(Qt::CTRL | Qt::Key_F)));
    const bool focused = model.focusSearch();
    const QWidget* main = model.mainWindow();
    const QWidget* responder = main == nullptr ? nullptr : main->focusWidget();
    run.say(QStringLiteral("focus search=") + SelfTestRun::boolean(focused) + QStringLiteral(" responder=") +
            (responder == nullptr ? QStringLiteral("none")
                                  : QString::fromLatin1(responder->metaObject()->className())));
    clearFocus(model);

    struct Shortcut {
        const char* name;
        QKeySequence keys;
    };
    // The names use the Mac spelling, while Qt::CTRL means Command on macOS and Control elsewhere.
    // The items' titles are read and nothing is triggered.
    const Shortcut shortcuts[] = {
        {"shift-cmd-p", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P)},
        {"cmd-0", QKeySequence(Qt::CTRL | Qt::Key_0)},
        {"cmd-+", QKeySequence(Qt::CTRL | Qt::Key_Plus)},
        {"cmd--", QKeySequence(Qt::CTRL | Qt::Key_Minus)},
    };
    for (const Shortcut& shortcut : shortcuts) {
        run.say(QStringLiteral("menu ") + QString::fromLatin1(shortcut.name) + u'=' +
                menuTitle(model, shortcut.keys));
    }
}

} // namespace MainWindowSelfTest

} // namespace jg
