#pragma once

#include "JournalGlimm/CommandPalette/CommandPaletteView.h"
#include "JournalGlimm/CommandPalette/CommandPaletteViewModel.h"
#include "JournalGlimm/MainWindow/MainWindow.h"
#include "JournalGlimm/Style/SystemLook.h"
#include "RecordingModelTest.h"
#include "RequestGate.h"

#include <memory>
#include <QDateTime>
#include <QStringList>

namespace jg::test {

// A test of the command palette over the real model and the small palette
// journal (gardens, a party, walks, moods and tags), with a clock at noon
// on Wednesday 21 October 2026. The recorder runs demonstrations; the
// microphone is refused, so a press that reaches "New Recording" shows as
// `micDenied`. The engine and the index build can be held: a search for a
// held query, and the index build, wait at their gates until the test
// opens them (TearDown opens both and waits for the workers).
class PaletteTestBed : public RecordingModelTest {
protected:
    static QDateTime now();

    void SetUp() override;
    void TearDown() override;

    // A view model whose engine holds the queries in `heldQueries` at
    // `engineGate` and, when `holdIndex`, whose index build waits at
    // `indexGate`.
    CommandPaletteViewModel* makePalette(QStringList heldQueries = {}, bool holdIndex = false);
    // The real main window with its menu bar, shown and active, set as the
    // model's main window; reduced motion, so nothing animates but fades.
    void showWindow();
    // Opens the palette through the model and waits until it is attached.
    CommandPaletteViewModel* openPalette();
    // The same, then waits until its index is built.
    CommandPaletteViewModel* openReadyPalette();
    // The palette view on screen, if any.
    CommandPaletteView* paletteView() const;
    // Runs the event loop until the palette has applied results for `query`
    // with the index ready.
    bool waitForResults(CommandPaletteViewModel& palette, const QString& query);

    RequestGate engineGate;
    RequestGate indexGate;
    SystemLook look{{.followsDesktop = false, .setsApplicationPalette = false}};
    std::unique_ptr<MainWindow> window;
};

} // namespace jg::test
