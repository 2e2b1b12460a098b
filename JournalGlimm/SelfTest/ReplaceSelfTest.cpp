/*
 * Tests replacing text across the journal, and the find bar inside one entry, in the real window
 * with six entries it creates and later purges. ReplaceRun goes through seeding, the sheet, the
 * preview, the replace, the sidebar search, Undo, closing and an edit in the entry. Each step
 * needs the one before: the expected counts follow from the seeds' texts, and the last edit needs
 * the texts Undo brought back. Results are looked up in the controller's plan, in the model's list
 * and in the files on disk. Waits are bounded polls, after which the run asks whether it may go
 * on.
 */
#include "JournalGlimm/SelfTest/ReplaceSelfTest.h"

#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Entries/EntryID.h"
#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Tags/TextReplace.h"
#include "JournalGlimm/CommandPalette/CommandPaletteActions.h"
#include "JournalGlimm/EntryPage/EntryFindBar.h"
#include "JournalGlimm/Foundation/AttachedSheet.h"
#include "JournalGlimm/Foundation/MenuSearch.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/SelfTest/SelfTestRun.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Tags/FindReplaceController.h"
#include "JournalGlimm/Tags/TagManagerController.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimeZone>

namespace jg {

namespace {

const QString replacePrefix = QStringLiteral("self-test-replace: ");
// How often a wait looks at its condition. The limits below are upper bounds: a wait ends when its
// condition holds, so they are used up just when a step fails.
constexpr double pollInterval = 0.05;
constexpr double libraryWait = 5;
constexpr double stepWait = 5;
constexpr double editorWait = 8;
constexpr double saveWait = 4;
// Time for the window to take on a new appearance before the screenshot.
constexpr double appearanceSettle = 1.2;
constexpr double shotSettle = 0.4;

// One seeded entry: every one is a finished typed entry made `offset`
// seconds before the seeding moment, unless its stage says otherwise.
struct Seed {
    // Seconds before the seeding moment, so a larger offset means an older entry. The table below
    // runs from 60 to 360, which makes its order newest first, the order the preview is checked
    // for.
    int offset;
    QString title;
    QString tidy;
    QString raw;
    std::optional<QString> summary;
    PipelineStage stage;
};

// The six texts decide the numbers the checks expect. The word occurs 6 times in the first entry
// (title 1, tidy 2, raw 2, summary 1) and twice in the second, third and fourth (tidy 1, raw 1),
// which makes 12 in 4 entries. The fifth is still in the pipeline and the sixth is deleted by
// seed(), so the preview has to skip both. Changing a text here means working out the counts in
// preview() and replace() again.
QList<Seed> seeds()
{
    const QString& t = ReplaceSelfTest::testWord();
    // Just the first letter is raised, "Kopiluwakselftest", so the summary matches in yet another
    // case.
    const QString capitalized = t.left(1).toUpper() + t.mid(1);
    return {
        {60, QStringLiteral("Pagi dengan ") + t,
         QStringLiteral("Tadi pagi minum ") + t + QStringLiteral(" di teras.\nKata ibu, ") + t +
             QStringLiteral(" paling enak diminum pelan-pelan sambil lihat hujan."),
         QStringLiteral("tadi pagi minum ") + t + QStringLiteral(" di teras kata ibu ") + t +
             QStringLiteral(" paling enak"),
         capitalized + QStringLiteral(" di pagi hari."), PipelineStage::done},
        {120, QStringLiteral("Ke pasar"),
         QStringLiteral("Beli ") + t.toUpper() + QStringLiteral(" buat ayah, katanya mau dicoba besok."),
         QStringLiteral("beli ") + t + QStringLiteral(" buat ayah"), std::nullopt, PipelineStage::done},
        {180, QStringLiteral("Persediaan"),
         QStringLiteral("Stok ") + t + QStringLiteral("ku habis, harus beli lagi minggu ini."),
         QStringLiteral("stok ") + t + QStringLiteral("ku habis"), std::nullopt, PipelineStage::done},
        {240, QStringLiteral("Oleh-oleh"), QStringLiteral("Teman bawa ") + t + QStringLiteral(" dari Bali."),
         QStringLiteral("teman bawa ") + t + QStringLiteral(" dari bali"), std::nullopt, PipelineStage::done},
        {300, QStringLiteral("Masih diproses ") + t, t, t, std::nullopt, PipelineStage::refining},
        {360, QStringLiteral("Dihapus ") + t, t, t, std::nullopt, PipelineStage::done},
    };
}

// Builds the entry with its creation time, pipeline time and id all taken from the same moment,
// `now` less the offset. Mind the order: Seed lists tidy before raw, while Transcript takes raw
// first.
Entry makeEntry(const Seed& seed, const QDateTime& now)
{
    const QDateTime createdAt = now.addSecs(-seed.offset);
    PipelineState pipeline;
    pipeline.stage = seed.stage;
    pipeline.updatedAt = createdAt;
    return Entry(entrySchemaVersion, EntryID::make(createdAt, QTimeZone::systemTimeZone()), createdAt,
                 std::nullopt, 1, false, seed.title, EntrySource::text, QStringLiteral("mac"), 0,
                 std::nullopt, std::nullopt, {}, Transcript{seed.raw, seed.tidy, std::nullopt}, seed.summary,
                 {}, std::nullopt, pipeline);
}

QString errorText(const std::exception_ptr& error)
{
    return JournalError::userText(error);
}

// Asks the menus holding `action` to read their rules again, as opening
// them does.
void validate(QAction& action)
{
    for (QObject* object : action.associatedObjects()) {
        if (auto* menu = qobject_cast<QMenu*>(object)) {
            // Sending the signal runs what is connected to it without the menu appearing on
            // screen.
            emit menu->aboutToShow();
        }
    }
}

// Writes one line for each item and goes down into submenus, lengthening the path on the way: an
// item of a submenu Find is listed under "Edit ▸ Find ▸ ". Separators have nothing to show and are
// left out.
void logMenu(const QMenu& menu, const QString& path, const std::function<void(const QString&)>& say)
{
    for (QAction* action : menu.actions()) {
        if (action->isSeparator()) {
            continue;
        }
        say(QStringLiteral("menu ") + path + action->text() + u' ' + MenuSearch::shortcutText(*action));
        if (const QMenu* submenu = action->menu<QMenu*>()) {
            logMenu(*submenu, path + action->text() + QStringLiteral(" ▸ "), say);
        }
    }
}

QString listText(const QList<qint64>& numbers)
{
    QStringList parts;
    for (const qint64 number : numbers) {
        parts.append(QString::number(number));
    }
    return u'[' + parts.join(QStringLiteral(", ")) + u']';
}

// The ids in the plan's order. No plan gives an empty list, so a comparison with the expected ids
// fails without a test of its own.
QStringList itemIDs(const std::optional<ReplacePlan>& plan)
{
    QStringList ids;
    if (plan) {
        for (const ReplacePlan::Item& item : plan->items) {
            ids.append(item.id);
        }
    }
    return ids;
}

// The sidebar's field is told from other line edits by a property, not by its class. A null
// widget, when nothing has the focus, gives false.
bool isSearchField(const QWidget* widget)
{
    const auto* field = qobject_cast<const QLineEdit*>(widget);
    return field != nullptr && field->property(AppModel::searchFieldProperty).toBool();
}

// What holds the keyboard focus, for a line that says where it went.
QString focusName()
{
    // Tells two cases without a focus widget apart: no window of the application is active, or one
    // is active but nothing in it has the focus.
    const QWidget* focused = QApplication::focusWidget();
    if (focused == nullptr) {
        return QApplication::activeWindow() == nullptr ? QStringLiteral("no active window")
                                                       : QStringLiteral("nothing");
    }
    return QString::fromLatin1(focused->metaObject()->className());
}

void clearFocus()
{
    if (QWidget* focused = QApplication::focusWidget()) {
        focused->clearFocus();
    }
}

// The window is activated first, because a widget gets the keyboard focus only when its window is
// the active one.
void focusEditor(QTextEdit& view)
{
    view.window()->activateWindow();
    view.setFocus(Qt::OtherFocusReason);
}

// One run of the test with the state its steps share. The seeds are known by number, so
// m_createdIDs and m_seeded keep the order of the table in seeds().
class ReplaceRun {
public:
    ReplaceRun(AppModel& model, ReplaceSelfTest::Options options)
        : m_model(&model), m_run({replacePrefix, model.clock().shared_from_this(), std::move(options.quit)})
    {
    }

    QCoro::Task<> run();

private:
    // True when the model was destroyed or the run was stopped. Asked after a wait, before the
    // model is used again.
    bool gone() const { return !m_model || m_run.isStopped(); }
    QCoro::Task<bool> until(double timeout, const std::function<bool()>& condition);
    QCoro::Task<> shot(const QString& name);
    std::optional<Entry> onDisk(const QString& id) const;
    QString markdown(const QString& id) const;
    QMenuBar* menuBar() const;
    // Counts from 1: seedID(4) is the fourth entry of the table. It is valid only once seed() has
    // created the whole table, and the run ends early if that fails.
    const QString& seedID(int number) const { return m_createdIDs.at(number - 1); }
    // Gives 0 for an entry whose revision could not be read while seeding.
    qint64 recordedRevision(const QString& id) const { return m_revisions.value(id, 0); }

    QCoro::Task<bool> waitForLibrary();
    bool seed();
    QCoro::Task<> openSheet();
    QCoro::Task<> preview();
    QCoro::Task<> replace();
    void checkSeedOneOnDisk();
    void checkOtherSeedsOnDisk();
    QCoro::Task<> sidebarSearch();
    QCoro::Task<> undo();
    QCoro::Task<> closeSheet();
    QCoro::Task<> findInEntry();
    void runFindAndReplaceItem();
    QCoro::Task<> findWithTheKeys(QTextEdit& editor);
    QCoro::Task<> editInEntry(QTextEdit& view);
    void finish();

    QPointer<AppModel> m_model;
    SelfTestRun m_run;
    AppearancePreference m_savedAppearance = AppearancePreference::system;
    QStringList m_createdIDs;
    // The entries as they were created, which Undo has to bring back field by field.
    QList<Entry> m_seeded;
    // Read from the store after the sixth entry was deleted, so its number already includes the
    // deletion.
    QHash<QString, qint64> m_revisions;
    // The request count just before the replace; the replace and Undo are both measured against
    // it.
    qint64 m_syncRequestsBefore = 0;
};

// The condition is taken by reference and called during the wait, so it has to live until the wait
// is over, as the callers' local functions do.
QCoro::Task<bool> ReplaceRun::until(double timeout, const std::function<bool()>& condition)
{
    co_return co_await m_run.waitUntil(condition, pollInterval, timeout);
}

// Each screenshot point is held once in the light and once in the dark
// appearance; the appearance the user chose comes back before the run goes on.
QCoro::Task<> ReplaceRun::shot(const QString& name)
{
    // Without a hold nobody is waiting for a picture: a short pause is enough, and the appearance
    // is left alone.
    if (m_run.hold() <= 0) {
        co_await m_run.pause(shotSettle);
        co_return;
    }
    const std::pair<AppearancePreference, QString> looks[] = {
        {AppearancePreference::light, QStringLiteral("light")},
        {AppearancePreference::dark, QStringLiteral("dark")},
    };
    for (const auto& [appearance, word] : looks) {
        m_model->settings().setAppearance(appearance);
        co_await m_run.pause(appearanceSettle);
        if (gone()) {
            co_return;
        }
        // The point "replace-preview" becomes "replace-preview-light" and "replace-preview-dark".
        const QString held = name + u'-' + word;
        co_await m_run.shot(held);
        if (gone()) {
            co_return;
        }
    }
    // The early returns above skip this line; for them the restore step registered in run() holds
    // the same value.
    m_model->settings().setAppearance(m_savedAppearance);
    co_await m_run.pause(shotSettle);
}

// Read past the store's cache: what a replace wrote is what is on disk.
std::optional<Entry> ReplaceRun::onDisk(const QString& id) const
{
    // A missing, unreadable or undecodable file gives an empty optional, so the caller's check
    // fails and no exception leaves this function.
    QFile file(m_model->store()->entryFileURL(id));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    try {
        return JSONCoding::decode<Entry>(file.readAll());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QString ReplaceRun::markdown(const QString& id) const
{
    // Gives an empty string when the file cannot be read. A check that a word is absent would pass
    // on that, so callers also look for a text that has to be there.
    QFile file(m_model->store()->markdownURL(id));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

QMenuBar* ReplaceRun::menuBar() const
{
    QWidget* window = m_model->mainWindow();
    return window != nullptr ? window->findChild<QMenuBar*>() : nullptr;
}

// Runs the steps in order. Both a library that does not open and a failed seeding go through
// finish(), which also removes the entries created up to then.
QCoro::Task<> ReplaceRun::run()
{
    m_savedAppearance = m_model->settings().appearance();
    const QPointer<AppModel> model = m_model;
    const AppearancePreference saved = m_savedAppearance;
    // Registered before a screenshot can change the appearance. It captures a weak pointer and the
    // value instead of this object, so it does not depend on the object's lifetime.
    m_run.addRestore([model, saved] {
        if (model) {
            model->settings().setAppearance(saved);
        }
    });
    co_await m_run.pause(1.5);
    if (gone()) {
        co_return;
    }
    const bool loaded = co_await waitForLibrary();
    if (gone()) {
        co_return;
    }
    if (!loaded) {
        m_run.check(false, QStringLiteral("library open"));
        finish();
        co_return;
    }
    m_run.say(QStringLiteral("start library=") + m_model->store()->rootURL() + QStringLiteral(" entries=") +
              QString::number(m_model->entries().size()));
    ReplaceSelfTest::logEditMenu(menuBar(), [this](const QString& line) { m_run.say(line); });

    // Looks for the test word before anything is seeded. A leftover would add to the counts
    // expected later, so it is reported here, where the cause is plain; the run still goes on.
    const ReplaceQuery probe(ReplaceSelfTest::testWord(), QString(), false, false, true);
    const ReplacePlan existing =
        TextReplace::plan(probe, m_model->store()->listAll(true), FindReplaceController::snippetRadius);
    m_run.check(existing.items.isEmpty(), QStringLiteral("the library has no 'kopiluwakselftest' yet"));

    if (!seed()) {
        finish();
        co_return;
    }
    co_await openSheet();
    if (gone()) {
        co_return;
    }
    co_await preview();
    if (gone()) {
        co_return;
    }
    co_await replace();
    if (gone()) {
        co_return;
    }
    co_await sidebarSearch();
    if (gone()) {
        co_return;
    }
    co_await undo();
    if (gone()) {
        co_return;
    }
    co_await closeSheet();
    if (gone()) {
        co_return;
    }
    co_await findInEntry();
    if (gone()) {
        co_return;
    }
    finish();
}

// Waits for the loaded mark and then also asks for the store, because the steps after it use the
// store without a test.
QCoro::Task<bool> ReplaceRun::waitForLibrary()
{
    const QPointer<AppModel> model = m_model;
    std::function<bool()> loaded = [model] {
        return model && model->isLoaded();
    };
    const bool seen = co_await until(libraryWait, loaded);
    co_return seen&& m_model && m_model->store() != nullptr;
}

// Creates the entries straight in the store, deletes the sixth and notes the revisions to compare
// with later. A failed creation is reported and the rest are still tried, so the output names each
// one that failed.
bool ReplaceRun::seed()
{
    EntryStore& store = *m_model->store();
    const QDateTime now = m_model->clock().now();
    const QList<Seed> table = seeds();
    for (const Seed& seed : table) {
        const Entry entry = makeEntry(seed, now);
        try {
            store.create(entry);
            m_createdIDs.append(entry.id);
            m_seeded.append(entry);
        } catch (...) {
            m_run.check(false, QStringLiteral("create test entry: ") + errorText(std::current_exception()));
        }
    }
    // The steps know the entries by number, and a gap would shift them: if the second failed,
    // seedID(2) would be the third entry and the checks would look at the wrong texts.
    if (m_createdIDs.size() < table.size()) {
        return false;
    }
    try {
        store.markDeleted(seedID(6), m_model->clock().now());
    } catch (...) {
        // The tombstone checks below show it.
    }
    // The store was written to directly, so the model has to read its list again before the sheet
    // and the sidebar can find the entries.
    m_model->reloadEntries();
    for (const QString& id : std::as_const(m_createdIDs)) {
        try {
            m_revisions.insert(id, store.load(id).revision);
        } catch (...) {
            // Left out: the revision checks count it as none.
        }
    }
    return true;
}

// Opens the sheet as a user would, through the menu item, and checks that item's title, shortcut
// and state on the way. If the item is missing, the wait below runs out and "sheet open" fails as
// well.
QCoro::Task<> ReplaceRun::openSheet()
{
    // Found by its shortcut, so that the title can be checked separately.
    QAction* item = AppModel::menuItem(menuBar(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    if (item != nullptr) {
        const QString shortcut = MenuSearch::shortcutText(*item);
        m_run.check(item->text() == L10n::string(QStringLiteral("Replace in Journal…")),
                    shortcut + QStringLiteral(" is ") + item->text());
        // The enabled state is worked out when the menu is about to show, so it may be out of date
        // until this is done.
        validate(*item);
        m_run.check(item->isEnabled(), QStringLiteral("Replace in Journal… is enabled"));
        item->trigger();
    } else {
        m_run.check(false, QStringLiteral("Ctrl+Shift+R is missing"));
    }
    FindReplaceController* controller = &m_model->findReplace();
    const QPointer<FindReplaceController> sheet(controller);
    // Being presented is not enough: the view must have appeared too before the next step types
    // into the sheet.
    std::function<bool()> shown = [sheet] {
        return sheet && sheet->isPresented() && sheet->viewAppeared();
    };
    const bool opened = co_await until(stepWait, shown);
    if (gone()) {
        co_return;
    }
    m_run.check(opened, QStringLiteral("sheet open"));
    bool listed = false;
    for (const CommandPalette::ActionSpec& spec : CommandPalette::actionSpecs(CommandPaletteContext{})) {
        listed = listed || spec.action == PaletteAction::replaceInJournal;
    }
    m_run.check(listed, QStringLiteral("the Ctrl+K palette lists Replace in journal…"));
}

// Fills in the sheet and compares the plan with the counts that follow from seeds(), first with
// the plain options, then with whole words, then without the original transcript. It ends with the
// options back at their start, which the replace step builds on.
QCoro::Task<> ReplaceRun::preview()
{
    FindReplaceController& controller = m_model->findReplace();
    const QPointer<FindReplaceController> sheet(&controller);
    controller.setFind(ReplaceSelfTest::testWord());
    controller.setReplacement(ReplaceSelfTest::replacement());
    QElapsedTimer timer;
    timer.start();
    // Typing starts the search only after a short delay, and until then an older plan may still be
    // there. Waiting for a current plan and no running search avoids reading that one.
    std::function<bool()> ready = [sheet] {
        return sheet && sheet->planIsCurrent() && !sheet->isSearching();
    };
    const bool readySeen = co_await until(stepWait, ready);
    if (gone()) {
        co_return;
    }
    m_run.check(readySeen, QStringLiteral("preview ready"));
    if (gone() || !sheet) {
        co_return;
    }
    m_run.say(QStringLiteral("preview of ") + QString::number(m_model->entries().size()) +
              QStringLiteral(" entries in ") + QString::number(double(timer.nsecsElapsed()) / 1e6, 'f', 0) +
              QStringLiteral(" ms (including the ") +
              QString::number(FindReplaceController::typingDelaySeconds * 1000, 'f', 0) +
              QStringLiteral(" ms debounce)"));

    const std::optional<ReplacePlan>& plan = controller.plan();
    const QStringList ids = itemIDs(plan);
    // The first four ids in the order they were created, which is newest first because the offsets
    // grow. Anything else in the library that holds the word makes this fail.
    m_run.check(ids == m_createdIDs.mid(0, 4),
                QStringLiteral("4 entries newest first, the pipeline entry and the tombstone skipped (") +
                    QString::number(ids.size()) + u')');
    QList<qint64> counts;
    if (plan) {
        for (const ReplacePlan::Item& item : plan->items) {
            counts.append(item.matchCount());
        }
    }
    // Six for the first entry, and two for each of the other three: one in the tidy text and one
    // in the raw.
    m_run.check(counts == QList<qint64>{6, 2, 2, 2}, QStringLiteral("match counts ") + listText(counts));
    const qint64 total = plan ? plan->totalMatches() : 0;
    const qint64 entries = plan ? plan->entryCount() : 0;
    m_run.check(plan && total == 12 && entries == 4,
                QStringLiteral("total: ") + FindReplaceController::totalText(total, entries));
    const ReplaceCounts fields{{ReplaceField::title, 1},
                               {ReplaceField::tidy, 2},
                               {ReplaceField::raw, 2},
                               {ReplaceField::summary, 1}};
    m_run.check(plan && !plan->items.isEmpty() && plan->items.first().counts == fields,
                QStringLiteral("fields of the first entry"));
    const std::optional<ReplaceSnippet> second =
        plan && plan->items.size() > 1 ? plan->items.at(1).snippet : std::nullopt;
    // The second entry's tidy text has the word in capitals. The search ignores case, but the
    // snippet has to show what the text really says.
    m_run.check(second && second->match == ReplaceSelfTest::testWord().toUpper(),
                QStringLiteral("snippet keeps the text's case (") +
                    (second ? second->match : QStringLiteral("nil")) + u')');
    const std::optional<ReplaceSnippet> first =
        plan && !plan->items.isEmpty() ? plan->items.first().snippet : std::nullopt;
    // The first entry also matches in its title, but the snippet has to come from the tidy text.
    // That text has a line break after "teras.", which must not get into a snippet shown on one
    // line.
    m_run.check(
        first && first->field == ReplaceField::tidy &&
            first->text().contains(QStringLiteral("Tadi pagi minum ") + ReplaceSelfTest::testWord()) &&
            !first->text().contains(u'\n'),
        QStringLiteral("snippet around the first match, on one line"));

    // Whole words drops the third entry, where the word runs on into "ku": its 2 matches go,
    // leaving 10 in 3 entries.
    controller.setWholeWords(true);
    // Waits for the expected number as well as for a current plan. If the number never comes, the
    // label below shows the one that did.
    std::function<bool()> wholeWords = [sheet] {
        return sheet && sheet->planIsCurrent() && !sheet->isSearching() && sheet->plan() &&
               sheet->plan()->entryCount() == 3;
    };
    const bool narrowed = co_await until(stepWait, wholeWords);
    if (gone() || !sheet) {
        co_return;
    }
    m_run.check(narrowed, QStringLiteral("whole words: 3 entries (") +
                              QString::number(controller.plan() ? controller.plan()->entryCount() : 0) +
                              u')');
    m_run.check(controller.plan() && controller.plan()->totalMatches() == 10,
                QStringLiteral("whole words: 10 matches"));

    controller.setWholeWords(false);
    // Whole words is off again here, so the third entry is back. Without the raw texts the first
    // entry has 1 + 2 + 1 = 4 matches and the other three 1 each, which makes 7.
    controller.setIncludeOriginal(false);
    std::function<bool()> withoutRaw = [sheet] {
        return sheet && sheet->planIsCurrent() && !sheet->isSearching() && sheet->plan() &&
               sheet->plan()->totalMatches() == 7;
    };
    const bool fewer = co_await until(stepWait, withoutRaw);
    if (gone() || !sheet) {
        co_return;
    }
    m_run.check(fewer, QStringLiteral("without the original transcript: 7 matches (") +
                           QString::number(controller.plan() ? controller.plan()->totalMatches() : 0) + u')');

    controller.setIncludeOriginal(true);
    std::function<bool()> back = [sheet] {
        return sheet && sheet->planIsCurrent() && !sheet->isSearching() && sheet->plan() &&
               sheet->plan()->totalMatches() == 12;
    };
    const bool backSeen = co_await until(stepWait, back);
    if (gone()) {
        co_return;
    }
    m_run.check(backSeen, QStringLiteral("options back: 12 matches"));
    if (gone()) {
        co_return;
    }
    const QString point = QStringLiteral("replace-preview");
    co_await shot(point);
}

// Applies the replace to the first three entries and checks the result at each level: the
// controller's answer, its status line, the files, the model's list and the new preview. The
// fourth entry is unchecked to show that a deselected one is left alone.
QCoro::Task<> ReplaceRun::replace()
{
    FindReplaceController& controller = m_model->findReplace();
    const QPointer<FindReplaceController> sheet(&controller);
    // Takes 2 of the 12 matches out, which leaves the 10 in 3 entries that the button, the result
    // and the status line have to name.
    controller.setChecked(seedID(4), false);
    const QString button =
        L10n::format(QStringLiteral("Replace %@ in %@"), FindReplaceController::matchesText(10),
                     TagManagerController::entriesText(3));
    m_run.check(controller.replaceButtonTitle() == button,
                QStringLiteral("button: ") + controller.replaceButtonTitle());
    // Whatever else holds the word is the user's own text: only the seeded
    // entries are replaced.
    int leftOut = 0;
    // Goes over a list of its own, so unchecking entries in the controller does not disturb the
    // loop.
    for (const QString& id : itemIDs(controller.plan())) {
        if (!m_createdIDs.contains(id)) {
            controller.setChecked(id, false);
            ++leftOut;
        }
    }
    if (leftOut > 0) {
        m_run.say(QStringLiteral("left ") + QString::number(leftOut) +
                  QStringLiteral(" entries of the library's own out of the replace"));
    }

    m_syncRequestsBefore = m_model->syncRequestCount();
    QCoro::Task<std::optional<ReplaceResult>> applying = controller.apply();
    const std::optional<ReplaceResult> result = co_await applying;
    if (gone() || !sheet) {
        co_return;
    }
    // With no result the label shows -1, which cannot be taken for a replace that found nothing.
    const qint64 replaced = result ? result->replacedMatches : -1;
    const qint64 changed = result ? result->changedEntries() : -1;
    m_run.check(result && replaced == 10 && result->changedIDs == m_createdIDs.mid(0, 3),
                QStringLiteral("replaced 10 matches in 3 entries (") + QString::number(replaced) +
                    QStringLiteral(" in ") + QString::number(changed) + u')');
    const QString status = controller.status().value_or(QStringLiteral("nil"));
    m_run.check(controller.status() == L10n::format(QStringLiteral("Replaced %@ in %@."),
                                                    FindReplaceController::matchesText(10),
                                                    TagManagerController::entriesText(3)),
                QStringLiteral("result line: ") + status);
    m_run.check(controller.undoOffer().has_value(), QStringLiteral("Undo offered"));
    // Asked as "more than before" and not as an exact number, so a request from elsewhere in the
    // application does not fail it.
    m_run.check(m_model->syncRequestCount() > m_syncRequestsBefore, QStringLiteral("a sync was requested"));

    checkSeedOneOnDisk();
    checkOtherSeedsOnDisk();
    // Read from the model this time: the list has to have followed the change on disk without a
    // reload by the test.
    const std::optional<Entry> listed = m_model->entry(seedID(1));
    m_run.check(listed && listed->title == QStringLiteral("Pagi dengan Teh Melati Selftest"),
                QStringLiteral("the list shows the new title"));
    // Read without a wait, so the preview has to be up to date when apply() returns. The fourth
    // entry still holds the word and is listed although it is unchecked.
    m_run.check(controller.plan() && itemIDs(controller.plan()) == QStringList{seedID(4)},
                QStringLiteral("preview now lists only the unchecked entry"));
}

// Checks the entry in which all four fields had a match. The expected texts are built from the
// seed's wording with the replacement in place of the word, so the text around it must be
// unchanged too.
void ReplaceRun::checkSeedOneOnDisk()
{
    const std::optional<Entry> entry = onDisk(seedID(1));
    if (!entry) {
        m_run.check(false, QStringLiteral("entry.json readable"));
        return;
    }
    const QString& r = ReplaceSelfTest::replacement();
    m_run.check(entry->title == QStringLiteral("Pagi dengan ") + r,
                QStringLiteral("entry.json title: ") + entry->title);
    m_run.check(entry->transcript.tidy ==
                    QStringLiteral("Tadi pagi minum ") + r + QStringLiteral(" di teras.\nKata ibu, ") + r +
                        QStringLiteral(" paling enak diminum pelan-pelan sambil lihat hujan."),
                QStringLiteral("entry.json tidy keeps its line break"));
    m_run.check(entry->transcript.raw == QStringLiteral("tadi pagi minum ") + r +
                                             QStringLiteral(" di teras kata ibu ") + r +
                                             QStringLiteral(" paling enak"),
                QStringLiteral("entry.json raw"));
    // The summary began with the word capitalised. The replacement goes in just as it was typed,
    // whatever the case of the match.
    m_run.check(entry->summary == r + QStringLiteral(" di pagi hari."),
                QStringLiteral("entry.json summary (replacement as typed)"));
    // Six matches in four fields count as one change: the revision goes up by 1, not by 4 or 6.
    m_run.check(entry->revision == recordedRevision(seedID(1)) + 1, QStringLiteral("revision + 1"));
    m_run.check(entry->client == QStringLiteral("mac"), QStringLiteral("client kept"));
    const QString text = markdown(seedID(1));
    // The second half alone would also pass for a file that could not be read, so the new text is
    // asked for first.
    m_run.check(text.contains(QStringLiteral("Tadi pagi minum Teh Melati Selftest")) &&
                    !text.contains(ReplaceSelfTest::testWord(), Qt::CaseInsensitive),
                QStringLiteral("entry.md regenerated"));
}

void ReplaceRun::checkOtherSeedsOnDisk()
{
    const std::optional<Entry> second = onDisk(seedID(2));
    m_run.check(second && second->transcript.tidy ==
                              QStringLiteral("Beli Teh Melati Selftest buat ayah, katanya mau dicoba besok."),
                QStringLiteral("uppercase match replaced as typed"));
    // The ending "ku" stays behind the replacement, which gives "Selftestku".
    const std::optional<Entry> third = onDisk(seedID(3));
    m_run.check(third && third->transcript.tidy ==
                             QStringLiteral("Stok Teh Melati Selftestku habis, harus beli lagi minggu ini."),
                QStringLiteral("match inside a word replaced without Whole words"));
    const std::optional<Entry> fourth = onDisk(seedID(4));
    // The revision is compared as well as the text, because saving the entry again with the same
    // words would count as touching it.
    m_run.check(fourth && fourth->revision == recordedRevision(seedID(4)) &&
                    fourth->transcript.tidy == QStringLiteral("Teman bawa kopiluwakselftest dari Bali."),
                QStringLiteral("the unchecked entry is untouched"));
    // An unreadable entry and an unrecorded revision both count as none.
    const auto revisionOnDisk = [this](const QString& id) -> std::optional<qint64> {
        const std::optional<Entry> entry = onDisk(id);
        return entry ? std::optional<qint64>(entry->revision) : std::nullopt;
    };
    const auto recorded = [this](const QString& id) -> std::optional<qint64> {
        return m_revisions.contains(id) ? std::optional<qint64>(m_revisions.value(id)) : std::nullopt;
    };
    m_run.check(revisionOnDisk(seedID(5)) == recorded(seedID(5)) &&
                    revisionOnDisk(seedID(6)) == recorded(seedID(6)),
                QStringLiteral("pipeline entry and tombstone untouched"));
}

// Searches the sidebar for the replacement and expects the three changed entries. The result count
// is polled for, since it need not have followed the new text at once.
QCoro::Task<> ReplaceRun::sidebarSearch()
{
    m_model->setSearchText(ReplaceSelfTest::replacement());
    const QPointer<AppModel> model = m_model;
    std::function<bool()> found = [model] {
        return model && model->sidebarResultCount() == 3;
    };
    const bool seen = co_await until(stepWait, found);
    if (gone()) {
        co_return;
    }
    m_run.check(seen, QStringLiteral("sidebar search finds the replacement in 3 entries (") +
                          QString::number(m_model->sidebarResultCount()) + u')');
    // Empties the search before the screenshot, so that it does not narrow the list there or in
    // the later steps.
    m_model->setSearchText(QString());
    const QString point = QStringLiteral("replace-result");
    co_await shot(point);
}

// Takes the replace back and checks that the old fields return as new revisions. It relies on the
// offer that replace() has left in the controller.
QCoro::Task<> ReplaceRun::undo()
{
    FindReplaceController& controller = m_model->findReplace();
    const QPointer<FindReplaceController> sheet(&controller);
    QCoro::Task<std::optional<ReplaceResult>> undoing = controller.undo();
    const std::optional<ReplaceResult> result = co_await undoing;
    if (gone() || !sheet) {
        co_return;
    }
    m_run.check(result && result->changedIDs == m_createdIDs.mid(0, 3),
                QStringLiteral("Undo restored 3 entries"));
    // Goes over the three entries that were changed; the fourth was left alone by the replace and
    // so has nothing to undo.
    for (int k = 1; k <= 3; ++k) {
        const std::optional<Entry> entry = onDisk(seedID(k));
        const Entry& seeded = m_seeded.at(k - 1);
        const QString label = QStringLiteral("entry ") + QString::number(k);
        m_run.check(entry && entry->title == seeded.title && entry->transcript == seeded.transcript &&
                        entry->summary == seeded.summary,
                    label + QStringLiteral(": exact previous fields"));
        // Undo does not turn the number back. An entry recorded at revision 1 has 2 after the
        // replace and 3 after Undo.
        m_run.check(entry && entry->revision == recordedRevision(seedID(k)) + 2,
                    label + QStringLiteral(": undo is a new revision"));
    }
    m_run.check(
        markdown(seedID(1)).contains(QStringLiteral("Tadi pagi minum ") + ReplaceSelfTest::testWord()),
        QStringLiteral("entry.md regenerated after Undo"));
    // Undo works once per replace, so the offer must be gone. The 12 are the 10 restored matches
    // and the 2 of the fourth entry.
    m_run.check(!controller.undoOffer() && controller.plan() && controller.plan()->totalMatches() == 12,
                QStringLiteral("Undo used up; preview back to 12"));
    // One request belongs to the replace, so Undo shows itself in a second: starting from 5, at
    // least 7 are needed.
    m_run.check(m_model->syncRequestCount() > m_syncRequestsBefore + 1,
                QStringLiteral("Undo requested a sync too"));
}

// Waits until the controller says closed and no dialog is attached to the main window any more;
// the two need not happen at the same moment.
QCoro::Task<> ReplaceRun::closeSheet()
{
    m_model->findReplace().close();
    const QPointer<AppModel> model = m_model;
    std::function<bool()> closed = [model] {
        return model && !model->findReplace().isPresented() &&
               AttachedSheet::of(model->mainWindow()) == nullptr;
    };
    const bool closedSeen = co_await until(stepWait, closed);
    if (gone()) {
        co_return;
    }
    m_run.check(closedSeen, QStringLiteral("sheet closed"));
}

// The bar counts as shown only on the editor registered at that moment.
bool findBarShown()
{
    const QTextEdit* view = EntryFindBar::textView();
    const auto* bar = view != nullptr ? view->findChild<EntryFindBar*>() : nullptr;
    return bar != nullptr && bar->isVisible();
}

void hideFindBar(QTextEdit& view)
{
    if (auto* bar = view.findChild<EntryFindBar*>()) {
        bar->close();
    }
}

// Opens the first entry and tests the find bar in its editor, then the keys and one edit. Its text
// holds the test word again at this point because Undo has restored it.
QCoro::Task<> ReplaceRun::findInEntry()
{
    const QString first = seedID(1);
    m_model->setSelectedID(first);
    m_model->setShowingCalendar(false);
    // Both halves are needed: an editor registered for another entry does not count, nor does the
    // right entry without its text view.
    std::function<bool()> registered = [first] {
        return EntryFindBar::entryID() == first && EntryFindBar::textView() != nullptr;
    };
    const bool registeredSeen = co_await until(editorWait, registered);
    if (gone()) {
        co_return;
    }
    m_run.check(registeredSeen, QStringLiteral("entry editor found"));
    runFindAndReplaceItem();
    std::function<bool()> shown = &findBarShown;
    const bool shownSeen = co_await until(stepWait, shown);
    if (gone()) {
        co_return;
    }
    m_run.check(shownSeen, QStringLiteral("find bar shows on the entry text"));
    // The window's activation arrives as an event of its own, after the bar
    // shows (later still on a loaded machine): the check waits for it.
    std::function<bool()> focused = [] {
        return EntryFindBar::editorHasFocus() || EntryFindBar::findBarHasFocus();
    };
    const bool focusSeen = co_await until(stepWait, focused);
    if (gone()) {
        co_return;
    }
    if (!m_run.check(focusSeen, QStringLiteral("the editor (or its find bar) has keyboard focus"))) {
        m_run.say(QStringLiteral("keyboard focus is in ") + focusName());
    }
    const QString point = QStringLiteral("entry-find");
    co_await shot(point);
    if (gone()) {
        co_return;
    }

    // Held weakly and tested before each use, since the window may replace the editor while a step
    // waits.
    const QPointer<QTextEdit> view = EntryFindBar::textView();
    if (view) {
        co_await findWithTheKeys(*view);
        if (gone()) {
            co_return;
        }
    }
    if (view) {
        co_await editInEntry(*view);
        if (gone()) {
            co_return;
        }
    }
    clearFocus();
    // Leaves the entry before finish() purges it.
    m_model->setSelectedID(std::nullopt);
}

// Finds the Edit menu's two in-entry items and runs Find and Replace in
// Entry… through the menu, or through the model when the menu has not caught
// up with the open entry yet.
void ReplaceRun::runFindAndReplaceItem()
{
    // Both items are found by their titles in the current language, so the log line with their
    // shortcuts follows the menu as the user sees it.
    QMenuBar* bar = menuBar();
    QAction* find = MenuSearch::itemWithTitle(bar, L10n::string(QStringLiteral("Find in Entry…")));
    QAction* findReplace =
        MenuSearch::itemWithTitle(bar, L10n::string(QStringLiteral("Find and Replace in Entry…")));
    const auto shortcutOrDash = [](const QAction* action) {
        return action ? MenuSearch::shortcutText(*action) : QStringLiteral("-");
    };
    m_run.check(find && findReplace, QStringLiteral("Edit menu has Find in Entry… (") + shortcutOrDash(find) +
                                         QStringLiteral(") and Find and Replace in Entry… (") +
                                         shortcutOrDash(findReplace) + u')');
    m_run.check(m_model->canFindInEntry(), QStringLiteral("Find in Entry… is available on the open entry"));
    if (findReplace == nullptr) {
        return;
    }
    validate(*findReplace);
    if (findReplace->isEnabled()) {
        findReplace->trigger();
        return;
    }
    // Logged for comparison: if Export… is disabled as well, the menu as a whole has not caught
    // up, and not just this one item.
    const QAction* exportItem = MenuSearch::itemWithTitle(bar, L10n::string(QStringLiteral("Export…")));
    m_run.say(QStringLiteral("Find and Replace in Entry… not refreshed yet (Export… enabled=") +
              SelfTestRun::boolean(exportItem && exportItem->isEnabled()) +
              QStringLiteral(" too, app active=") +
              SelfTestRun::boolean(QApplication::activeWindow() != nullptr) +
              QStringLiteral("); running its action"));
    m_model->findInEntry(true);
}

// Ctrl+F opens the entry's own find bar while its editor has the focus, and
// focuses the sidebar's Find Entries field otherwise.
QCoro::Task<> ReplaceRun::findWithTheKeys(QTextEdit& editor)
{
    const QPointer<QTextEdit> view(&editor);
    std::function<bool()> shown = &findBarShown;
    std::function<bool()> hidden = [] {
        return !findBarShown();
    };
    // The bar is still open from the step before. It has to be gone first, or the check could not
    // tell that Ctrl+F opened it.
    hideFindBar(*view);
    const bool hiddenSeen = co_await until(stepWait, hidden);
    if (gone() || !view) {
        co_return;
    }
    m_run.check(hiddenSeen, QStringLiteral("find bar hides"));

    // Ctrl+F is Find Entries, not Find in Entry…, whose shortcut adds Alt.
    const QPointer<QAction> findEntries = AppModel::menuItem(menuBar(), QKeySequence(Qt::CTRL | Qt::Key_F));
    // Triggers the menu's action instead of sending a key press. If the action was not found this
    // does nothing, and the waits that follow fail.
    const auto pressFind = [findEntries] {
        if (findEntries) {
            validate(*findEntries);
            findEntries->trigger();
        }
    };
    focusEditor(*view);
    pressFind();
    const bool editorBarSeen = co_await until(stepWait, shown);
    if (gone() || !view) {
        co_return;
    }
    m_run.check(editorBarSeen, QStringLiteral("⌘F in the editor opens its find bar"));
    // Hidden again, because the last check also asks that Ctrl+F outside the editor leaves the bar
    // closed.
    hideFindBar(*view);
    co_await until(stepWait, hidden);
    if (gone() || !view) {
        co_return;
    }

    // With no focus in the editor the same action has to go to the sidebar's field.
    clearFocus();
    pressFind();
    std::function<bool()> searching = [] {
        return isSearchField(QApplication::focusWidget());
    };
    const bool searchFocused = co_await until(stepWait, searching);
    if (gone()) {
        co_return;
    }
    m_run.check(searchFocused && !findBarShown(), QStringLiteral("⌘F elsewhere still focuses Find Entries"));
}

// One edit typed into the editor, which then saves it on its own.
QCoro::Task<> ReplaceRun::editInEntry(QTextEdit& editor)
{
    const QPointer<QTextEdit> view(&editor);
    const QString first = seedID(1);
    clearFocus();
    const std::optional<Entry> before = m_model->entry(first);
    const qint64 revisionBefore = before ? before->revision : 0;
    focusEditor(*view);
    // The first place in the text with the word as spelled. In the seed's tidy text it follows
    // "Tadi pagi minum ", so it starts at 16 and, being 17 characters long, ends at 33.
    const qsizetype at = view->toPlainText().indexOf(ReplaceSelfTest::testWord(), 0, Qt::CaseSensitive);
    // If the word is not there or the editor is read-only, nothing is changed; the wait below then
    // runs out and the check fails.
    if (at >= 0 && !view->isReadOnly()) {
        QTextCursor cursor(view->document());
        cursor.setPosition(int(at));
        // The first setPosition moves cursor and anchor together; this one keeps the anchor, so
        // the word is selected and insertText puts the replacement in its place.
        cursor.setPosition(int(at + ReplaceSelfTest::testWord().size()), QTextCursor::KeepAnchor);
        cursor.insertText(ReplaceSelfTest::replacement());
    }
    const QPointer<AppModel> model = m_model;
    std::function<bool()> saved = [model, first, revisionBefore] {
        const std::optional<Entry> entry = model ? model->entry(first) : std::nullopt;
        // Exactly one more than before, so an edit saved in several steps can be noticed. An entry
        // that is not found counts as revision 0.
        return (entry ? entry->revision : 0) == revisionBefore + 1;
    };
    const bool once = co_await until(saveWait, saved);
    if (gone()) {
        co_return;
    }
    m_run.check(once, QStringLiteral("an edit in the entry text is saved as one revision"));
    const std::optional<Entry> after = m_model->entry(first);
    // Just the first occurrence was replaced, so the check looks at the beginning of the text and
    // not for the absence of the test word.
    m_run.check(after && after->transcript.tidy.value_or(QString()).toString().startsWith(
                             QStringLiteral("Tadi pagi minum Teh Melati Selftest")),
                QStringLiteral("the edit is in the saved text"));
}

// Removes the entries this run created and checks that none of its text is left, then ends the
// run. It works from m_createdIDs, so it also cleans up after a seeding that broke off, and it has
// nothing to purge if the library did not open.
void ReplaceRun::finish()
{
    if (!m_model) {
        return;
    }
    if (const std::shared_ptr<EntryStore>& store = m_model->store()) {
        for (const QString& id : std::as_const(m_createdIDs)) {
            try {
                // Each purge has its own try block, so one that fails does not keep the others
                // from being removed.
                store->purge(id);
            } catch (...) {
                // The check below reports what is left.
            }
        }
        m_model->reloadEntries();
        // Looks in two places: the reloaded list must not show the test word or the replacement,
        // and the store must not know the ids any more. The second part also catches an entry that
        // the list leaves out, such as the deleted one.
        bool clean = true;
        for (const Entry& entry : m_model->entries()) {
            const QString text = entry.displayText();
            clean = clean && !entry.title.contains(ReplaceSelfTest::testWord(), Qt::CaseInsensitive) &&
                    !text.contains(ReplaceSelfTest::testWord(), Qt::CaseInsensitive) &&
                    !text.contains(ReplaceSelfTest::replacement(), Qt::CaseInsensitive);
        }
        for (const QString& id : std::as_const(m_createdIDs)) {
            clean = clean && !store->exists(id);
        }
        m_run.check(clean, QStringLiteral("test entries purged, no test text left"));
    }
    m_run.finish();
}

} // namespace

// Has to stay in lower case, because seeds() makes the capitalised and the upper-case forms from
// it and the checks expect them to differ. One check on the fourth entry spells the word out, so a
// new word means a change there too.
const QString& ReplaceSelfTest::testWord()
{
    static const QString word = QStringLiteral("kopiluwakselftest");
    return word;
}

// Must not contain the test word, or the check that the word is gone from the Markdown would fail.
// Several expected texts spell it out in full and have to follow a change here.
const QString& ReplaceSelfTest::replacement()
{
    static const QString text = QStringLiteral("Teh Melati Selftest");
    return text;
}

// Finds the Edit menu by what it holds, an item titled Find Entries in the current language, and
// not by its own name. Only the items directly in a menu are looked at. Without a bar or such a
// menu it writes one line saying so.
void ReplaceSelfTest::logEditMenu(const QWidget* bar, const std::function<void(const QString&)>& say)
{
    const QString findEntries = L10n::string(QStringLiteral("Find Entries"));
    if (bar != nullptr) {
        for (QAction* top : bar->actions()) {
            const QMenu* menu = top->menu<QMenu*>();
            // An entry of the bar without a submenu has no items to look through.
            if (menu == nullptr) {
                continue;
            }
            const QList<QAction*> items = menu->actions();
            const bool isEdit = std::any_of(items.begin(), items.end(),
                                            [&](const QAction* item) { return item->text() == findEntries; });
            if (isEdit) {
                logMenu(*menu, QStringLiteral("Edit ▸ "), say);
                return;
            }
        }
    }
    say(QStringLiteral("edit menu not found"));
}

QCoro::Task<> ReplaceSelfTest::run(AppModel& model)
{
    return run(model, Options{});
}

QCoro::Task<> ReplaceSelfTest::run(AppModel& model, Options options)
{
    // Kept in this coroutine's frame until the run is over, since its steps use its members across
    // their waits.
    ReplaceRun replaceRun(model, std::move(options));
    co_await replaceRun.run();
}

} // namespace jg
