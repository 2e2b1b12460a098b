/*
 * Runs the command palette over a written journal at a fixed time, with gates where its engine and
 * index build can be stopped. SetUp puts journal and clock in place, then lets the base class set
 * up the model. From there a test either takes a bare view model from makePalette(), or calls
 * showWindow() and then openPalette(), which looks for the view inside that window. TearDown must
 * release the gates before it waits for the workers.
 */
#include "PaletteTestBed.h"

#include "EntryFolder.h"
#include "JournalGlimm/CommandPalette/CommandPaletteResults.h"
#include "JournalGlimm/CommandPalette/CommandPaletteView.h"
#include "JournalGlimm/MainWindow/OverlayLayer.h"
#include "JournalGlimm/Shell/AppCommands.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "LogRecorder.h"
#include "SidebarJournal.h"
#include "support/BuildPaths.h"

#include <QTest>
#include <QThreadPool>
#include <QTimeZone>

namespace jg::test {

QDateTime PaletteTestBed::now()
{
    return QDateTime(QDate(2026, 10, 21), QTime(12, 0), QTimeZone::utc());
}

void PaletteTestBed::SetUp()
{
    AppModel::setMicrophoneRefusedForTesting(true);
    look.setReduceMotionOverride(true);
    StyleEnvironment::setSystemLook(&look);
    // Clock and journal come before the base SetUp, so whatever is loaded there already sees this
    // time and these entries.
    fixture.clock->setWallClock(now());
    SidebarJournal::write(fixture.library, EntryFolder::read(test::BuildPaths::fixture(u"palette/journal")));
    RecordingModelTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so without this check the
    // lines below could use a model that was never made.
    if (HasFatalFailure()) {
        return;
    }
    fixture.settings->setOnboardingDone(true);
    model->setShowingStylePicker(false);
}

void PaletteTestBed::TearDown()
{
    // The gates open first because a worker still held at one would keep waitForDone() from
    // returning. The events processed afterwards deliver what the workers had queued. The
    // callbacks use this object's gates, so no worker may outlive it.
    engineGate.open();
    indexGate.open();
    window.reset();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    StyleEnvironment::setSystemLook(nullptr);
    AppModel::setMicrophoneRefusedForTesting(false);
}

CommandPaletteViewModel* PaletteTestBed::makePalette(QStringList heldQueries, bool holdIndex)
{
    CommandPaletteViewModel::Engine engine =
        [this, heldQueries](const QString& query, const CommandPaletteIndex& index, const QDateTime& at,
                            const QString& localeId, const CommandPaletteContext& context,
                            std::stop_token stop) {
            // Queries are compared whole: with "gar" held, a search for "gard" runs straight
            // through. The stop token is passed on after the gate, so a stop requested during the
            // hold still reaches the search.
            if (heldQueries.contains(query)) {
                engineGate.pass();
            }
            return CommandPalette::results(query, index, {}, at, localeId, context, std::move(stop));
        };
    CommandPaletteViewModel::IndexBuilder build = [this, holdIndex](const QList<Entry>& entries,
                                                                    const CalendarContext& calendar,
                                                                    const QString& localeId) {
        if (holdIndex) {
            indexGate.pass();
        }
        return CommandPaletteIndex(entries, calendar, localeId);
    };
    // No parent is given, so the caller has to see to its deletion.
    return new CommandPaletteViewModel(std::move(engine), std::move(build));
}

void PaletteTestBed::showWindow()
{
    window = std::make_unique<MainWindow>(*model);
    new AppCommands(*model, *window->menuBar(), {}, window.get());
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
}

CommandPaletteView* PaletteTestBed::paletteView() const
{
    if (!window || window->paletteOverlay() == nullptr) {
        return nullptr;
    }
    return qobject_cast<CommandPaletteView*>(window->paletteOverlay()->view());
}

CommandPaletteViewModel* PaletteTestBed::openPalette()
{
    model->setShowingCommandPalette(true);
    // EXPECT is used since ASSERT cannot return from a function with a result. After a timeout the
    // result may be null, which openReadyPalette() checks for.
    EXPECT_TRUE(processEventsUntil(
        [this] { return paletteView() != nullptr && paletteView()->palette().isAttached(); }));
    return paletteView() != nullptr ? &paletteView()->palette() : nullptr;
}

CommandPaletteViewModel* PaletteTestBed::openReadyPalette()
{
    CommandPaletteViewModel* palette = openPalette();
    if (palette != nullptr) {
        EXPECT_TRUE(processEventsUntil([&] { return palette->indexReady(); }));
    }
    return palette;
}

bool PaletteTestBed::waitForResults(CommandPaletteViewModel& palette, const QString& query)
{
    // The query is compared too, so results for an earlier "ga" do not end a wait for "gar".
    return processEventsUntil([&] { return palette.indexReady() && palette.resultsQuery() == query; });
}

} // namespace jg::test
