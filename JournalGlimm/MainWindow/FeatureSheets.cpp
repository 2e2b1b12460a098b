/*
 * Keeps the main window's feature dialogs in step with presentation flags held by the model. A
 * changed flag leads to refresh(), which compares the flags with the sheets in m_sheets and opens
 * or closes whatever differs. A sheet that ends by itself writes false back to its flag, which can
 * lead into refresh() again, so a slot is emptied before that write. One static table, indexed by
 * Sheet, ties a sheet to its flag and its view factory.
 */
#include "JournalGlimm/MainWindow/FeatureSheets.h"

#include "JournalGlimm/Ask/AskController.h"
#include "JournalGlimm/EntryPage/EntryFindBar.h"
#include "JournalGlimm/Import/ImportController.h"
#include "JournalGlimm/MainWindow/FeatureSheet.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Reflections/ReflectionsController.h"
#include "JournalGlimm/Tags/FindReplaceController.h"
#include "JournalGlimm/Tags/TagManagerController.h"

#include <QWidget>

namespace jg {

namespace {

using Sheet = FeatureSheets::Sheet;

// One row per sheet, in the order of Sheet: its flag and its view.
struct SheetRow {
    bool (*isPresented)(const AppModel& model);
    void (*setPresented)(AppModel& model, bool presented);
    // A pointer to a member, so the shared table names a factory without holding one; open()
    // applies it to its own m_views.
    MainWindowViews::View MainWindowViews::*view;
    // Onboarding must be finished: it may not vanish on a stray Escape.
    bool dismissable;
};

const std::array<SheetRow, FeatureSheets::count>& rows()
{
    // Position is the only link to the enum: Sheet::importer has value 2 and so reads the third
    // row. A new sheet needs its row at the same place and a larger count.
    static const std::array<SheetRow, FeatureSheets::count> table{{
        {[](const AppModel& model) { return model.ask().isPresented(); },
         [](AppModel& model, bool presented) { model.ask().setPresented(presented); }, &MainWindowViews::ask,
         true},
        {[](const AppModel& model) { return model.reflections().isPresented(); },
         [](AppModel& model, bool presented) { model.reflections().setPresented(presented); },
         &MainWindowViews::reflections, true},
        {[](const AppModel& model) { return model.importer().isPresented(); },
         [](AppModel& model, bool presented) { model.importer().setPresented(presented); },
         &MainWindowViews::importer, true},
        {[](const AppModel& model) { return model.tagManager().isPresented(); },
         [](AppModel& model, bool presented) { model.tagManager().setPresented(presented); },
         &MainWindowViews::tagManager, true},
        {[](const AppModel& model) { return model.findReplace().isPresented(); },
         [](AppModel& model, bool presented) { model.findReplace().setPresented(presented); },
         &MainWindowViews::findReplace, true},
        {[](const AppModel& model) { return model.showingOnboarding(); },
         [](AppModel& model, bool presented) { model.setShowingOnboarding(presented); },
         &MainWindowViews::onboarding, false},
    }};
    return table;
}

const SheetRow& row(Sheet sheet)
{
    return rows()[std::size_t(sheet)];
}

} // namespace

bool FeatureSheets::isPresented(const AppModel& model, Sheet sheet)
{
    return row(sheet).isPresented(model);
}

void FeatureSheets::setPresented(AppModel& model, Sheet sheet, bool presented)
{
    row(sheet).setPresented(model, presented);
}

FeatureSheets::FeatureSheets(AppModel& model, const MainWindowViews& views, QWidget* host)
    : QObject(host), m_model(model), m_views(views), m_host(host)
{
    // Connecting opens nothing: a flag that is already true gets its sheet at the next refresh().
    const auto follow = [this](auto* sender, auto signal) {
        connect(sender, signal, this, &FeatureSheets::refresh);
    };
    follow(&model.ask(), &AskController::isPresentedChanged);
    follow(&model.reflections(), &ReflectionsController::isPresentedChanged);
    follow(&model.importer(), &ImportController::isPresentedChanged);
    follow(&model.tagManager(), &TagManagerController::isPresentedChanged);
    follow(&model.findReplace(), &FindReplaceController::isPresentedChanged);
    follow(&model, &AppModel::showingOnboardingChanged);
    // Replace in Journal starts from the text selected in the entry's editor.
    model.findReplace().setSelectionSource(&EntryFindBar::selectedText);
}

// The sheets go with their host; none of them ends, so the flags stay as
// they are and the next host opens the same sheets again.
FeatureSheets::~FeatureSheets()
{
    for (const QPointer<FeatureSheet>& sheet : m_sheets) {
        // A sheet the host destroyed first has left a null QPointer here, and deleting null does
        // nothing.
        delete sheet.data();
    }
}

FeatureSheet* FeatureSheets::sheet(Sheet sheet) const
{
    return m_sheets[std::size_t(sheet)];
}

void FeatureSheets::refresh()
{
    for (std::size_t index = 0; index < count; ++index) {
        const bool wanted = rows()[index].isPresented(m_model);
        FeatureSheet* shown = m_sheets[index];
        if (wanted && shown == nullptr) {
            open(Sheet(index));
        } else if (!wanted && shown != nullptr) {
            // Emptied before done(), which emits `finished` at once: the handler from open() then
            // finds another value in the slot and leaves the deletion to this branch.
            m_sheets[index] = nullptr;
            // done() does not pass through FeatureSheet::reject(), so a cleared flag closes even a
            // sheet that refuses Escape.
            shown->done(QDialog::Rejected);
            shown->deleteLater();
        }
    }
}

void FeatureSheets::open(Sheet sheet)
{
    const SheetRow& shownRow = row(sheet);
    const std::size_t index = std::size_t(sheet);
    auto* shown = new FeatureSheet((m_views.*shownRow.view)(m_model), shownRow.dismissable, m_host);
    m_sheets[index] = shown;
    connect(shown, &QDialog::finished, this, [this, index, shown] {
        // True when the sheet ended by itself. With the slot emptied first, a refresh() set off by
        // the flag below finds nothing left to close. Deletion is deferred because the sheet is
        // still emitting this signal.
        if (m_sheets[index] == shown) {
            m_sheets[index] = nullptr;
            shown->deleteLater();
        }
        rows()[index].setPresented(m_model, false);
    });
    shown->open();
}

} // namespace jg
