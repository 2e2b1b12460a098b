/*
 * Runs find and replace over the journal from a sheet, in three stages: preview, replace, and an
 * undo that expires. A changed search text or option schedules a preview; a worker plans the
 * matches over a snapshot of the entries, and the plan becomes the list to check entries in. A
 * replace sends the current fields and the checked ids to a worker, then reloads the entries,
 * offers the undo and previews again. A generation number drops previews overtaken by a newer one
 * or by a library change. Plan and undo offer each note their store, and neither is used on
 * another.
 */
#include "JournalGlimm/Tags/FindReplaceController.h"

#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/Log.h"
#include "JournalCore/Support/TextUnits.h"
#include "JournalCore/Tags/TextReplace.h"
#include "JournalGlimm/Foundation/WorkerCall.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Model/ObservedProperty.h"
#include "JournalGlimm/Model/TimedAction.h"
#include "JournalGlimm/Sidebar/SidebarSearchService.h"
#include "JournalGlimm/Sidebar/SidebarState.h"
#include "JournalGlimm/Tags/TagManagerController.h"

#include <algorithm>

namespace jg {

namespace {

bool sameLibrary(const std::weak_ptr<EntryStore>& a, const std::weak_ptr<EntryStore>& b)
{
    // Compares ownership, not addresses, so it also works once a store is gone: an expired note
    // never matches a new store that happens to get the same address. Two empty pointers count as
    // the same.
    return !a.owner_before(b) && !b.owner_before(a);
}

QString countText(qint64 count)
{
    // Plain digits whatever the locale, for the log: 1234 gives "1234".
    return QString::number(count);
}

} // namespace

FindReplaceController::FindReplaceController(QObject* parent) : SheetController(parent)
{
    // Opening and closing are both handled from this signal, so the setup and the cleanup do not
    // depend on who shows or hides the sheet.
    connect(this, &SheetController::isPresentedChanged, this, &FindReplaceController::presentedChanged);
}

FindReplaceController::~FindReplaceController() = default;

void FindReplaceController::start(AppModel* model)
{
    // A second start with the same model must not connect storeChanged twice, or each library
    // change would be handled twice.
    if (m_model == model) {
        return;
    }
    if (m_model) {
        disconnect(m_model, nullptr, this, nullptr);
    }
    m_model = model;
    if (model) {
        connect(model, &AppModel::storeChanged, this, &FindReplaceController::libraryChanged);
    }
}

// MARK: - Opening and closing

void FindReplaceController::open()
{
    // With the journal locked or no library open, the sheet stays closed.
    if (!m_model || !m_model->store() || m_model->appLock().isLocked()) {
        return;
    }
    setPresented(true);
}

void FindReplaceController::presentedChanged()
{
    if (isPresented()) {
        prepareForOpening();
        return;
    }
    // A preview, replace or undo under way finishes as usual.
    m_previewTask.cancel();
    m_undoExpiry.cancel();
    setUndoOffer(std::nullopt);
    // Passes the present error flag on, so only the text goes away.
    setStatus(std::nullopt, m_statusIsError);
}

// Clears what the last session left (status, undo offer, results, unchecked entries) but keeps the
// search text, replacement and options, unless a usable selection takes the place of the search
// text.
void FindReplaceController::prepareForOpening()
{
    setStatus(std::nullopt, false);
    setUndoOffer(std::nullopt);
    setLastResult(std::nullopt);
    setLastUndoResult(std::nullopt);
    setUnchecked({});
    if (const std::optional<QString> selected = prefill()) {
        setFind(*selected);
    }
    // setFind() may just have begun the typing wait. The zero delay cancels that and plans at
    // once, and it also covers a search text that did not change.
    schedulePreview(0);
}

// The selected text when it can serve as a search text: not empty, on one line and at most
// prefillLimit characters. Otherwise nothing, and the earlier search text stays.
std::optional<QString> FindReplaceController::prefill() const
{
    const std::optional<QString> selected = m_selectionSource ? m_selectionSource() : std::nullopt;
    if (!selected || selected->isEmpty()) {
        return std::nullopt;
    }
    // A line break never starts inside a character, so any scalar tells.
    const QList<uint> scalars = selected->toUcs4();
    if (std::any_of(scalars.begin(), scalars.end(),
                    [](uint c) { return TextUnits::isLineBreak(char32_t(c)); })) {
        return std::nullopt;
    }
    if (TextUnits::characterCount(*selected) > prefillLimit) {
        return std::nullopt;
    }
    return selected;
}

// MARK: - Fields

void FindReplaceController::setFind(const QString& find)
{
    if (ObservedProperty::assign(*this, m_find, find, &FindReplaceController::findChanged)) {
        schedulePreview(typingDelaySeconds);
    }
}

void FindReplaceController::setReplacement(const QString& replacement)
{
    // No preview follows: planIsCurrent() does not compare the replacement, and apply() reads the
    // field when it runs.
    ObservedProperty::assign(*this, m_replacement, replacement, &FindReplaceController::replacementChanged);
}

void FindReplaceController::setMatchCase(bool matchCase)
{
    if (ObservedProperty::assign(*this, m_matchCase, matchCase, &FindReplaceController::matchCaseChanged)) {
        schedulePreview(0);
    }
}

void FindReplaceController::setWholeWords(bool wholeWords)
{
    if (ObservedProperty::assign(*this, m_wholeWords, wholeWords,
                                 &FindReplaceController::wholeWordsChanged)) {
        schedulePreview(0);
    }
}

void FindReplaceController::setIncludeOriginal(bool includeOriginal)
{
    if (ObservedProperty::assign(*this, m_includeOriginal, includeOriginal,
                                 &FindReplaceController::includeOriginalChanged)) {
        schedulePreview(0);
    }
}

void FindReplaceController::setPlan(std::optional<ReplacePlan> plan)
{
    // A preview of a common word holds an item for nearly every entry: the
    // plan replaced is let go of on a worker. The copy shares the items, so
    // the worker's hold on them is the last.
    std::optional<ReplacePlan> replaced = m_plan;
    ObservedProperty::assign(*this, m_plan, plan, &FindReplaceController::planChanged);
    if (replaced) {
        WorkerCall::release(std::move(replaced));
    }
}

void FindReplaceController::setUnchecked(QSet<QString> unchecked)
{
    ObservedProperty::assign(*this, m_unchecked, unchecked, &FindReplaceController::uncheckedChanged);
}

void FindReplaceController::setSearching(bool searching)
{
    ObservedProperty::assign(*this, m_isSearching, searching, &FindReplaceController::isSearchingChanged);
}

void FindReplaceController::setApplying(bool applying)
{
    ObservedProperty::assign(*this, m_isApplying, applying, &FindReplaceController::isApplyingChanged);
}

void FindReplaceController::setStatus(std::optional<QString> status, bool isError)
{
    // Text and flag share one signal. Both are set before it is sent, so a listener never sees the
    // new text with the old flag.
    if (status == m_status && isError == m_statusIsError) {
        return;
    }
    m_status = std::move(status);
    m_statusIsError = isError;
    emit statusChanged();
}

void FindReplaceController::setUndoOffer(std::optional<UndoOffer> offer)
{
    ObservedProperty::assign(*this, m_undoOffer, offer, &FindReplaceController::undoOfferChanged);
}

void FindReplaceController::setLastResult(std::optional<ReplaceResult> result)
{
    ObservedProperty::assign(*this, m_lastResult, result, &FindReplaceController::lastResultChanged);
}

void FindReplaceController::setLastUndoResult(std::optional<ReplaceResult> result)
{
    ObservedProperty::assign(*this, m_lastUndoResult, result, &FindReplaceController::lastUndoResultChanged);
}

// MARK: - Derived

ReplaceQuery FindReplaceController::query() const
{
    return {m_find, m_replacement, m_matchCase, m_wholeWords, m_includeOriginal};
}

// Whether the plan still answers the fields as they stand. The search texts may differ in Unicode
// form: a plan for "é" as one code point still holds when the field has "e" followed by a
// combining accent. The plain comparison comes first and spares the normalizing when the texts are
// equal.
bool FindReplaceController::planIsCurrent() const
{
    if (!m_plan) {
        return false;
    }
    const ReplaceQuery& planned = m_plan->query;
    return planned.matchCase == m_matchCase && planned.wholeWords == m_wholeWords &&
           planned.includeOriginal == m_includeOriginal &&
           (planned.find == m_find || TextReplace::nfc(planned.find) == TextReplace::nfc(m_find));
}

// The checked ids in the plan's order. Only unchecked ids are stored, so an entry that a new
// preview brings in starts out checked. With items a, b and c and b unchecked, this gives a and c.
QStringList FindReplaceController::checkedIDs() const
{
    QStringList ids;
    if (m_plan) {
        for (const ReplacePlan::Item& item : m_plan->items) {
            if (!m_unchecked.contains(item.id)) {
                ids.append(item.id);
            }
        }
    }
    return ids;
}

bool FindReplaceController::canReplace() const
{
    return planIsCurrent() && !m_isApplying && !m_isSearching && !checkedIDs().isEmpty();
}

QString FindReplaceController::replaceButtonTitle() const
{
    const QStringList checked = checkedIDs();
    // Counts from a plan that no longer fits the fields would be wrong, so the title stays plain
    // until the next plan is in.
    if (!planIsCurrent() || checked.isEmpty()) {
        return L10n::string(QStringLiteral("Replace"));
    }
    const QSet<QString> ids(checked.begin(), checked.end());
    return L10n::format(QStringLiteral("Replace %@ in %@"), matchesText(m_plan->matches(ids)),
                        TagManagerController::entriesText(int(checked.size())));
}

// MARK: - Checking entries

void FindReplaceController::setChecked(const QString& id, bool checked)
{
    // Works on a copy, so the change goes through the setter and is signalled.
    QSet<QString> unchecked = m_unchecked;
    if (checked) {
        unchecked.remove(id);
    } else {
        unchecked.insert(id);
    }
    setUnchecked(std::move(unchecked));
}

void FindReplaceController::setAllChecked(bool checked)
{
    // Checking all means an empty set. Unchecking all has to list every item of the plan, and
    // without a plan it leaves the set empty too.
    QSet<QString> unchecked;
    if (!checked && m_plan) {
        for (const ReplacePlan::Item& item : m_plan->items) {
            unchecked.insert(item.id);
        }
    }
    setUnchecked(std::move(unchecked));
}

// MARK: - Preview

void FindReplaceController::schedulePreview(double delaySeconds)
{
    // Changes made while the sheet is closed plan nothing; the next opening previews anyway.
    if (!isPresented()) {
        return;
    }
    if (delaySeconds <= 0 || !m_model) {
        // Drops a typing wait still pending, which would otherwise plan the same fields a second
        // time.
        m_previewTask.cancel();
        startPreview();
        return;
    }
    // Each keystroke restarts the wait, so typing plans once after the last.
    TimedAction::runAfter(this, m_previewTask, m_model->clock().shared_from_this(), delaySeconds,
                          [this] { startPreview(); });
}

void FindReplaceController::startPreview()
{
    // Not awaited: the run publishes its own result.
    refreshPreview();
}

// Plans on a worker and publishes the result, unless it was overtaken meanwhile. Everything the
// worker needs is copied first, because the fields, the entries and the library can change before
// it is done.
QCoro::Task<> FindReplaceController::refreshPreview()
{
    // The controller may be destroyed while the worker runs. After each wait, only this pointer
    // tells whether members may still be touched.
    const QPointer<FindReplaceController> self(this);
    if (!m_model) {
        co_return;
    }
    const ReplaceQuery query = this->query();
    // Counted up before the check for an empty search text, so clearing the field also discards a
    // plan still in flight.
    const qint64 generation = ++m_previewGeneration;
    if (query.find.isEmpty()) {
        setPlan(std::nullopt);
        setSearching(false);
        co_return;
    }
    setSearching(true);
    // Noted together with the entries, so the plan is tied to the library it was made from even if
    // another opens during the search.
    const std::weak_ptr<EntryStore> library = m_model->store();
    const QList<Entry> entries = m_model->entries();
    // The sidebar's search index holds every entry's folded text; the plan
    // looks for hits there instead of folding the journal again.
    const SidebarState::Listing listing = m_model->sidebar().listing();
    const std::shared_ptr<SidebarSearchService> search = m_model->sidebar().searchService();
    auto planning = WorkerCall::run([query, entries, listing, search] {
        // Held here until the plan is made, since the plan gets only a bare pointer to it. Without
        // a search service that pointer is null.
        std::shared_ptr<const EntrySearch::Index> index;
        if (search) {
            index = search->indexFor(listing.entries, listing.generation);
        }
        return TextReplace::plan(query, entries, snippetRadius, index.get());
    });
    const ReplacePlan made = co_await planning;
    // If run 4 ends after run 5 has begun, it finds 5 here and leaves everything alone, including
    // the searching flag, which now belongs to run 5.
    if (!self || self->m_previewGeneration != generation) {
        co_return;
    }
    self->m_planLibrary = library;
    // Forgets unchecked ids the new plan does not list. An entry that drops out of the results and
    // comes back later is therefore checked again.
    if (!self->m_unchecked.isEmpty()) {
        QSet<QString> listed;
        for (const ReplacePlan::Item& item : made.items) {
            listed.insert(item.id);
        }
        self->setUnchecked(self->m_unchecked & listed);
    }
    self->setPlan(made);
    // Turned off only once the plan is in, so canReplace() stays false until the new plan can be
    // used.
    self->setSearching(false);
}

// MARK: - Library changes

bool FindReplaceController::isOpenLibrary(const std::weak_ptr<EntryStore>& library) const
{
    // Has to come before the comparison: with no store open, sameLibrary() would take a note never
    // set for a match.
    if (!m_model || !m_model->store()) {
        return false;
    }
    return sameLibrary(library, m_model->store());
}

void FindReplaceController::libraryChanged()
{
    // Nothing to reset when the plan and the undo offer both belong to the store still open.
    if (m_model && m_model->store() && sameLibrary(m_planLibrary, m_model->store()) &&
        sameLibrary(m_offerLibrary, m_model->store())) {
        return;
    }
    // Whatever was previewed or replaced belongs to the library that closed;
    // a preview still in flight would list its entries too.
    ++m_previewGeneration;
    m_previewTask.cancel();
    m_undoExpiry.cancel();
    // With both notes empty, apply() and undo() refuse until a new preview or a new replace sets
    // them.
    m_planLibrary.reset();
    m_offerLibrary.reset();
    setPlan(std::nullopt);
    setUnchecked({});
    setSearching(false);
    setUndoOffer(std::nullopt);
    if (isPresented() && m_model && m_model->store()) {
        schedulePreview(0);
    }
}

// MARK: - Replace and undo

QCoro::Task<std::optional<ReplaceResult>> FindReplaceController::apply()
{
    const QPointer<FindReplaceController> self(this);
    // The checked ids come from the plan, so it must fit the current fields and belong to the open
    // library; ids from another one must never reach this store.
    if (!m_model || !m_model->store() || !canReplace() || m_model->appLock().isLocked() ||
        !isOpenLibrary(m_planLibrary)) {
        co_return std::nullopt;
    }
    const ReplaceQuery query = this->query();
    const QStringList ids = checkedIDs();
    // Stays on until the preview after the replace has ended. Meanwhile canReplace() is false and
    // undo() refuses.
    setApplying(true);
    setStatus(std::nullopt, false);
    // The shared pointer keeps the store alive for the worker even if the library is closed during
    // the run. The weak one serves afterwards to tell whether it is still the open library.
    const std::shared_ptr<EntryStore> store = m_model->store();
    const std::weak_ptr<EntryStore> library = store;
    const QDateTime now = m_model->clock().now();
    auto replacing =
        WorkerCall::run([query, ids, store, now] { return TextReplace::apply(query, ids, *store, now); });
    const ReplaceResult result = co_await replacing;
    // The entries are already changed, so the caller still gets the result, but there is no
    // controller left to publish it.
    if (!self) {
        co_return result;
    }
    self->setLastResult(result);
    // Logs only the length of the search text and the counts, never the text itself, which may be
    // private.
    log(QStringLiteral("replace: '") + countText(TextUnits::characterCount(query.find)) +
        QStringLiteral(" chars' in ") + countText(ids.size()) + QStringLiteral(" checked entries -> ") +
        countText(result.replacedMatches) + QStringLiteral(" matches in ") +
        countText(result.changedEntries()) + QStringLiteral(" entries, ") +
        countText(result.skippedIDs.size()) + QStringLiteral(" skipped, ") +
        countText(result.failures.size()) + QStringLiteral(" failed"));
    // If another library was opened meanwhile, its entries were not touched: no reload, no sync,
    // and no undo offer that would apply to the wrong store.
    if (result.changedEntries() > 0 && self->isOpenLibrary(library)) {
        AppModel& model = *self->m_model;
        model.reloadEntries();
        model.requestSync(false);
        // Set before the offer is announced, since undo() checks this note against the open
        // library.
        self->m_offerLibrary = library;
        self->setUndoOffer(
            UndoOffer{result.undo, result.replacedMatches, model.clock().now().addSecs(qint64(undoSeconds))});
        self->scheduleUndoExpiry();
    }
    // Failures come first: when some entries were changed and others failed, the status reports
    // the failures, while the undo offer for the changed ones still stands.
    if (!result.failures.isEmpty()) {
        self->setStatus(TagManagerController::failuresText(result.failures.size()), true);
    } else if (result.changedEntries() > 0) {
        self->setStatus(L10n::format(QStringLiteral("Replaced %@ in %@."),
                                     matchesText(result.replacedMatches),
                                     TagManagerController::entriesText(int(result.changedEntries()))),
                        false);
    } else {
        self->setStatus(
            L10n::string(QStringLiteral("Nothing was replaced: those entries changed since the preview.")),
            false);
    }
    // The replace made the old plan stale although its query still matches the fields, so a new
    // one is made before the button is released.
    auto refreshing = self->refreshPreview();
    co_await refreshing;
    if (self) {
        // If a newer preview has overtaken this one, its searching flag still holds the button
        // back.
        self->setApplying(false);
    }
    co_return result;
}

QCoro::Task<std::optional<ReplaceResult>> FindReplaceController::undo()
{
    const QPointer<FindReplaceController> self(this);
    // Checks the time itself and does not rely on the expiry timer having fired. An offer whose
    // expiry equals the present moment is already refused.
    if (!m_model || !m_model->store() || !m_undoOffer || m_isApplying ||
        !(m_undoOffer->expiresAt > m_model->clock().now()) || !isOpenLibrary(m_offerLibrary)) {
        co_return std::nullopt;
    }
    // Copied before the offer is cleared below, which would take the records with it.
    const QList<ReplaceUndoRecord> records = m_undoOffer->records;
    setApplying(true);
    // Withdrawn before the worker starts, so the same records cannot be undone twice.
    setUndoOffer(std::nullopt);
    m_undoExpiry.cancel();
    const std::shared_ptr<EntryStore> store = m_model->store();
    const std::weak_ptr<EntryStore> library = store;
    const QDateTime now = m_model->clock().now();
    auto undoing = WorkerCall::run([records, store, now] { return TextReplace::undo(records, *store, now); });
    const ReplaceResult result = co_await undoing;
    if (!self) {
        co_return result;
    }
    self->setLastUndoResult(result);
    log(QStringLiteral("replace: undo -> ") + countText(result.changedEntries()) +
        QStringLiteral(" entries restored, ") + countText(result.skippedIDs.size()) +
        QStringLiteral(" skipped, ") + countText(result.failures.size()) + QStringLiteral(" failed"));
    // As after a replace, the reload and the sync concern only the library the undo ran on.
    if (result.changedEntries() > 0 && self->isOpenLibrary(library)) {
        self->m_model->reloadEntries();
        self->m_model->requestSync(false);
    }
    if (!result.failures.isEmpty()) {
        self->setStatus(TagManagerController::failuresText(result.failures.size()), true);
    } else {
        self->setStatus(L10n::format(QStringLiteral("Undone: %@ restored."),
                                     TagManagerController::entriesText(int(result.changedEntries()))),
                        false);
    }
    auto refreshing = self->refreshPreview();
    co_await refreshing;
    if (self) {
        self->setApplying(false);
    }
    co_return result;
}

void FindReplaceController::scheduleUndoExpiry()
{
    if (!m_model) {
        return;
    }
    // All offers share one task, so a second replace restarts the wait and the first one's timer
    // cannot take away the newer offer.
    TimedAction::runAfter(this, m_undoExpiry, m_model->clock().shared_from_this(), undoSeconds,
                          [this] { setUndoOffer(std::nullopt); });
}

// MARK: - Texts

QString FindReplaceController::matchesText(qint64 count)
{
    // Only exactly one is singular; zero gives "0 matches".
    return count == 1 ? L10n::string(QStringLiteral("1 match"))
                      : L10n::format(QStringLiteral("%d matches"), count);
}

QString FindReplaceController::totalText(qint64 matches, qint64 entries)
{
    return L10n::format(QStringLiteral("%@ in %@"), matchesText(matches),
                        TagManagerController::entriesText(int(entries)));
}

// Says where an item has hits, in the order of allCases and each label once. Hits in the title and
// the tidy text give "in the title · in the text".
QString FindReplaceController::fieldNames(const ReplacePlan::Item& item)
{
    QStringList labels;
    for (const ReplaceField field : ReplaceFields::allCases) {
        if (!item.counts.contains(field)) {
            continue;
        }
        QString label;
        switch (field) {
        case ReplaceField::title:
            label = L10n::string(QStringLiteral("in the title"));
            break;
        case ReplaceField::tidy:
            label = L10n::string(QStringLiteral("in the text"));
            break;
        case ReplaceField::raw:
            // When the raw field serves as the entry's text, it gets the same label as the tidy
            // field.
            label = item.rawIsText ? L10n::string(QStringLiteral("in the text"))
                                   : L10n::string(QStringLiteral("in the original"));
            break;
        case ReplaceField::summary:
            label = L10n::string(QStringLiteral("in the summary"));
            break;
        }
        // Hits in both tidy and raw can give the same label twice; the second is dropped.
        if (!labels.contains(label)) {
            labels.append(label);
        }
    }
    return labels.join(QStringLiteral(" \u00B7 "));
}

} // namespace jg
