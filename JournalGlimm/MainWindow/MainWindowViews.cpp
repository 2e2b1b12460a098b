#include "JournalGlimm/MainWindow/MainWindowViews.h"

#include "JournalGlimm/Ask/AskView.h"
#include "JournalGlimm/CommandPalette/CommandPaletteView.h"
#include "JournalGlimm/EntryPage/EntryPageView.h"
#include "JournalGlimm/Home/HomeContext.h"
#include "JournalGlimm/Home/HomeView.h"
#include "JournalGlimm/Import/ImportView.h"
#include "JournalGlimm/Insights/CalendarView.h"
#include "JournalGlimm/Lock/LockScreenView.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Onboarding/OnboardingView.h"
#include "JournalGlimm/Photos/EntryPagePhotos.h"
#include "JournalGlimm/Reflections/ReflectionView.h"
#include "JournalGlimm/Tags/FindReplaceView.h"
#include "JournalGlimm/Tags/TagManagerView.h"

namespace jg {

MainWindowViews MainWindowViews::standard()
{
    MainWindowViews views;
    views.home = [](AppModel& model) {
        return new HomeView(model.homeContext());
    };
    views.entry = [](AppModel& model, const QString& entryID) {
        auto* page = new EntryPageView(model.entryPageSources(), entryID);
        EntryPagePhotos::place(*page, model.attachments());
        return page;
    };
    views.calendar = [](AppModel& model, OpenEntry openEntry) {
        return new CalendarView(model, std::move(openEntry));
    };
    views.commandPalette = [](AppModel& model) {
        return new CommandPaletteView(model);
    };
    views.lockScreen = [](AppModel& model) {
        return new LockScreenView(model);
    };
    views.ask = [](AppModel& model) {
        return new AskView(model);
    };
    views.reflections = [](AppModel& model) {
        return new ReflectionView(model);
    };
    views.importer = [](AppModel& model) {
        return new ImportView(model);
    };
    views.tagManager = [](AppModel& model) {
        return new TagManagerView(model);
    };
    views.findReplace = [](AppModel& model) {
        return new FindReplaceView(model);
    };
    views.onboarding = [](AppModel& model) {
        return new OnboardingView(model);
    };
    return views;
}

} // namespace jg
