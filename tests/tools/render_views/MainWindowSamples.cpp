// Samples of the main window and of its toolbar items, recording bar and
// delete undo chip. Each reads a real model of its own over a throw-away
// library and preferences, on a clock standing at the render's fixed time.
#include "JournalGlimm/MainWindow/AppearanceToolbarMenu.h"
#include "JournalGlimm/MainWindow/CalendarToolbarButton.h"
#include "JournalGlimm/MainWindow/DeletedUndoChip.h"
#include "JournalGlimm/MainWindow/MainWindow.h"
#include "JournalGlimm/MainWindow/RecordingBar.h"
#include "JournalGlimm/MainWindow/RecordToolbarButton.h"
#include "JournalGlimm/MainWindow/StyleChooserSheet.h"
#include "JournalGlimm/MainWindow/SyncToolbarButton.h"
#include "JournalGlimm/MainWindow/WriteToolbarButton.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "RenderedViews.h"
#include "support/ModelFixture.h"
#include "support/SidebarJournal.h"
#include "support/SyncCoordinatorProbe.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace jg::render {

namespace {

// A page whose views read models it owns: the views are deleted first, then
// the models, then their fixtures in the reverse order of their making.
class ModelPage final : public QWidget {
public:
    ~ModelPage() override
    {
        qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
        m_models.clear();
        while (!m_fixtures.empty()) {
            m_fixtures.pop_back();
        }
    }

    // A model over its own settings, which `prepare` may set first.
    AppModel& addModel(const RenderContext& context,
                       const std::function<void(test::ModelFixture&)>& prepare = {})
    {
        auto& fixture = *m_fixtures.emplace_back(std::make_unique<test::ModelFixture>());
        fixture.clock = std::make_shared<test::FakeClock>(context.now);
        fixture.recorder.runsMeterLoop = false;
        if (prepare) {
            prepare(fixture);
        }
        return *m_models.emplace_back(fixture.make());
    }
    // The model made first.
    AppModel& firstModel() const { return *m_models.front(); }

private:
    std::vector<std::unique_ptr<test::ModelFixture>> m_fixtures;
    std::vector<std::unique_ptr<AppModel>> m_models;
};

// A demonstration recording that has run `seconds`.
void runDemo(AppModel& model, int seconds)
{
    VoiceRecorder& recorder = model.recorder();
    recorder.startDemo();
    while (recorder.elapsedSeconds() < seconds) {
        recorder.meterTick();
    }
}

// The pointer resting on the middle of a capsule.
void hover(ToolbarCapsule* capsule)
{
    const QPointF at = capsule->capsuleRect().center();
    QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(capsule, &move);
}

RecordToolbarButton* recordButton(AppModel& model, bool iconOnly = false)
{
    return new RecordToolbarButton(model.recorder(), model.recordingActions(), iconOnly);
}

QHBoxLayout* addRow(QVBoxLayout* column, const QList<QWidget*>& widgets)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    for (QWidget* widget : widgets) {
        row->addWidget(widget, 0, Qt::AlignVCenter);
    }
    row->addStretch();
    column->addLayout(row);
    return row;
}

QVBoxLayout* pageColumn(QWidget& page, int margin)
{
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(4);
    return column;
}

// The model's main window filling the page: a child of it, not a window of
// its own, so the page's render holds it.
void addMainWindow(QWidget& page, AppModel& model)
{
    auto* window = new MainWindow(model);
    window->setParent(&page, Qt::Widget);
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(window);
}

} // namespace

// Rows: idle; recording at 00:05, the same under the pointer; compact while
// the recording bar shows, and the write capsule without a library.
std::unique_ptr<QWidget> makeToolbarCapsulesSample(const RenderContext& context)
{
    auto page = std::make_unique<ModelPage>();
    AppModel& idle = page->addModel(context);
    AppModel& recording = page->addModel(context);
    runDemo(recording, 5);
    AppModel& noLibrary = page->addModel(context, [](test::ModelFixture& fixture) {
        fixture.settings->setLibraryPath(fixture.folder(QStringLiteral("gone")) + QStringLiteral("/Journal"));
    });

    QVBoxLayout* column = pageColumn(*page, 6);
    addRow(column, {new WriteToolbarButton(idle, {}), recordButton(idle)});
    auto* hovered = recordButton(recording);
    addRow(column, {new WriteToolbarButton(recording, {}), recordButton(recording), hovered});
    hover(hovered);
    addRow(column, {new WriteToolbarButton(recording, {}, true), recordButton(recording, true),
                    new WriteToolbarButton(noLibrary, {})});
    column->addStretch();
    return page;
}

// The appearance menu, the calendar off and on, and the sync button idle,
// just synced, failed, syncing and without a complete target.
std::unique_ptr<QWidget> makeToolbarButtonsSample(const RenderContext& context)
{
    auto page = std::make_unique<ModelPage>();
    const auto sync = [&](bool failed, bool configured) {
        return [failed, configured](test::ModelFixture& fixture) {
            fixture.settings->setSyncKind(configured ? SyncProviderKind::cloud : SyncProviderKind::folder);
            fixture.settings->setLastSyncFailed(failed);
        };
    };
    AppModel& plain = page->addModel(context, sync(false, true));
    AppModel& synced = page->addModel(context, sync(false, true));
    SyncCoordinatorProbe::setSyncJustSucceeded(synced, true);
    AppModel& failed = page->addModel(context, sync(true, true));
    AppModel& syncing = page->addModel(context, sync(false, true));
    SyncCoordinatorProbe::setSyncing(syncing, true);
    AppModel& unconfigured = page->addModel(context, sync(false, false));
    failed.settings().setAppearance(AppearancePreference::dark);

    QVBoxLayout* column = pageColumn(*page, 8);
    addRow(column, {new AppearanceToolbarMenu(plain.settings()), new AppearanceToolbarMenu(failed.settings()),
                    new CalendarToolbarButton(false, {}), new CalendarToolbarButton(true, {})});
    addRow(column,
           {new SyncToolbarButton(plain), new SyncToolbarButton(synced), new SyncToolbarButton(failed),
            new SyncToolbarButton(syncing), new SyncToolbarButton(unconfigured)});
    column->addStretch();
    return page;
}

// Recording at 01:05 above paused at 01:05.
std::unique_ptr<QWidget> makeRecordingBarSample(const RenderContext& context)
{
    auto page = std::make_unique<ModelPage>();
    AppModel& recording = page->addModel(context);
    runDemo(recording, 65);
    AppModel& paused = page->addModel(context);
    runDemo(paused, 65);
    paused.togglePause();

    QVBoxLayout* column = pageColumn(*page, 0);
    column->setSpacing(16);
    column->addWidget(new RecordingBar(recording.recording(), recording.recordingActions(), {}));
    column->addWidget(new RecordingBar(paused.recording(), paused.recordingActions(), {}));
    column->addStretch();
    return page;
}

// 7.5 s after a delete: "8s".
std::unique_ptr<QWidget> makeDeletedUndoChipSample(const RenderContext& context)
{
    auto page = std::make_unique<ModelPage>();
    AppModel& model = page->addModel(context);
    model.setDeleteUndo(DeleteUndo{QStringLiteral("20240514-094100-abcd"), QStringLiteral("Walk"),
                                   context.now.addMSecs(7500)});
    auto* column = new QVBoxLayout(page.get());
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch();
    column->addWidget(new DeletedUndoChip(model, {}), 0, Qt::AlignHCenter);
    return page;
}

// The whole window on a small journal with sync on: an entry open while a
// recording runs, so the recording bar and the compact capsules show, and a
// deleted entry that can still be brought back.
std::unique_ptr<QWidget> makeMainWindowSample(const RenderContext& context)
{
    auto page = std::make_unique<ModelPage>();
    AppModel& model = page->addModel(context, [&context](test::ModelFixture& fixture) {
        fixture.settings->setSyncKind(SyncProviderKind::folder);
        fixture.settings->adopt(context.style);
        test::SidebarJournal::write(
            fixture.library, test::SidebarJournal::entries(test::SidebarJournal::sample(), context.now));
    });
    test::ModelFixture::waitUntilLoaded(model);
    model.setSelectedID(model.entries().at(1).id);
    runDemo(model, 65);
    model.setDeleteUndo(DeleteUndo{QStringLiteral("20240514-094100-abcd"), QStringLiteral("Walk"),
                                   context.now.addMSecs(7500)});

    addMainWindow(*page, model);
    return page;
}

// The whole window on Home at its default size, as a new user meets it:
// signed out, with a few entries, just after Record found no microphone.
std::unique_ptr<QWidget> makeHomeNoticeWindowSample(const RenderContext& context)
{
    auto page = std::make_unique<ModelPage>();
    AppModel& model = page->addModel(context, [&context](test::ModelFixture& fixture) {
        fixture.settings->adopt(context.style);
        test::SidebarJournal::write(
            fixture.library, test::SidebarJournal::entries(test::SidebarJournal::sample(), context.now));
    });
    test::ModelFixture::waitUntilLoaded(model);
    model.setMicDenied(true);
    addMainWindow(*page, model);
    return page;
}

// The main window's motion: the undo chip sinking out as the delete can no
// longer be undone.
void dismissUndoChip(QWidget& view, const RenderContext&)
{
    dynamic_cast<ModelPage&>(view).firstModel().setDeleteUndo(std::nullopt);
}

// The style chooser as it first comes up: the style in force highlighted.
std::unique_ptr<QWidget> makeStyleChooserSample(const RenderContext& context)
{
    auto page = std::make_unique<ModelPage>();
    AppModel& model = page->addModel(context);
    AppSettings& settings = model.settings();
    settings.setStyleOverride(context.style);
    const AppStyle selected = context.style;
    auto* sheet = new StyleChooserSheet(settings,
                                        {[selected] { return selected; },
                                         [](AppStyle) {
                                         }},
                                        {}, {});
    sheet->setParent(page.get(), Qt::Widget);
    auto* column = new QVBoxLayout(page.get());
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(sheet);
    return page;
}

} // namespace jg::render
