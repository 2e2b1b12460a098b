// Opening entries whose text or title is as long as the application takes in
// (or longer, as another device may sync), in the real main window at its
// default size (offscreen): the entry is selected and the window runs its
// events for a second after its page is on screen, three times. Figures
// per text:
//   - stall_max_ms, stall_median_ms: the longest the GUI thread went
//     without serving a 5 ms probe timer, beyond its 5 ms, from the
//     selection to the end; the worst and the median of the openings;
//   - busy_max_ms, busy_median_ms: the most processor time the GUI thread
//     used between two ticks of that timer, which other programs on a busy
//     machine do not lengthen;
//   - keystroke_ms, save_ms: the longest stall of typing one letter at the
//     end of the editor's text, and of saving it, where the page shows an
//     editor.
// Target: no stall over 100 ms for any of them. The first row, a short
// entry, shows what opening any entry costs on the machine at the time.
#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/EntryPage/BodyEditor.h"
#include "JournalGlimm/EntryPage/EntryPageView.h"
#include "JournalGlimm/MainWindow/MainWindow.h"
#include "JournalGlimm/Model/AppModel.h"
#include "support/BenchApplication.h"
#include "support/EventLoopProbe.h"
#include "support/LoadedModel.h"
#include "support/ModelFixture.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <functional>
#include <QKeyEvent>
#include <QTimeZone>
#include <QWindow>

namespace {

using namespace jg;
using bench::runEventsFor;
using bench::runEventsUntil;

struct LongText {
    const char* name;
    std::function<QString()> text;
    // Stored as the entry's title too, as a fallback title without a cap made it.
    bool asTitle = false;
};

QString family()
{
    return QString::fromUtf8(
        "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7\xE2\x80\x8D"
        "\xF0\x9F\x91\xA6");
}

QString prose()
{
    return QStringLiteral("We walked along the old canal path and talked about nothing much at all. ");
}

const LongText longTexts[] = {
    {"a short entry, for comparison",
     [] {
         return prose().repeated(4);
     }},
    {"one letter with 300,000 accents",
     [] {
         return u'a' + QString(300'000, QChar(0x0301));
     }},
    {"200,000 family emoji",
     [] {
         return family().repeated(200'000);
     }},
    {"one 200,000-letter word",
     [] {
         return QString(200'000, u'w');
     }},
    {"130,000-character link text as title", [] { return QStringLiteral("abcdefghij").repeated(13'000); },
     true},
    {"200,000 characters of prose in one paragraph",
     [] {
         return prose().repeated(2'740);
     }},
    {"200,000 characters of prose in paragraphs",
     [] {
         return (prose().repeated(9) + QStringLiteral("\n\n")).repeated(292);
     }},
};

// The longest opening took seconds before texts were bounded.
constexpr int pageWaitMilliseconds = 600'000;

EntryPageView* shownPage(MainWindow& window, const QString& id)
{
    for (EntryPageView* page : window.findChildren<EntryPageView*>()) {
        if (page->entryID() == id && page->isVisible() && page->width() > 0) {
            return page;
        }
    }
    return nullptr;
}

void openLongEntry(benchmark::State& state)
{
    const LongText& longText = longTexts[state.range(0)];
    state.SetLabel(longText.name);
    bench::application();
    test::ModelFixture fixture;
    std::unique_ptr<AppModel> model = bench::loadedModel(fixture, state);
    if (!model) {
        return;
    }
    Entry entry;
    entry.id = QStringLiteral("2025-03-14_080000_abcde");
    entry.createdAt = QDateTime(QDate(2025, 3, 14), QTime(8, 0), QTimeZone::utc());
    entry.updatedAt = entry.createdAt;
    entry.revision = 1;
    entry.source = EntrySource::text;
    entry.client = QStringLiteral("mac");
    entry.transcript.raw = longText.text();
    entry.transcript.provider = QStringLiteral("typed");
    entry.pipeline.stage = PipelineStage::done;
    entry.pipeline.updatedAt = entry.createdAt;
    entry.title = longText.asTitle ? longText.text() : QStringLiteral("A long text");
    model->store()->create(entry);
    model->reloadEntries();
    if (!runEventsUntil([&] { return model->entry(entry.id).has_value(); }, pageWaitMilliseconds)) {
        state.SkipWithError("the entry was not listed");
        return;
    }
    MainWindow window(*model);
    window.resize(MainWindow::defaultSize);
    window.show();
    if (!runEventsUntil(
            [&] { return window.windowHandle() != nullptr && window.windowHandle()->isExposed(); }, 10'000)) {
        state.SkipWithError("the window was not shown");
        return;
    }
    runEventsFor(500);

    QList<double> openStalls;
    QList<double> openBusiest;
    double keystrokeStall = 0;
    double saveStall = 0;
    for (auto _ : state) {
        bench::StallProbe probe(5);
        probe.start();
        model->setSelectedID(entry.id);
        if (!runEventsUntil([&] { return shownPage(window, entry.id) != nullptr; }, pageWaitMilliseconds)) {
            state.SkipWithError("the page never came");
            return;
        }
        runEventsFor(1000);
        openStalls.append(probe.stop());
        openBusiest.append(probe.busiest());

        EntryPageView* page = shownPage(window, entry.id);
        if (BodyEditor* editor = page != nullptr ? page->bodyEditor() : nullptr;
            editor != nullptr && editor->isVisible()) {
            editor->setFocus();
            QTextCursor end = editor->textCursor();
            end.movePosition(QTextCursor::End);
            editor->setTextCursor(end);
            probe.start();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
            QCoreApplication::sendEvent(editor, &press);
            runEventsFor(300);
            keystrokeStall = std::max(keystrokeStall, probe.stop());
            probe.start();
            editor->flush();
            runEventsFor(300);
            saveStall = std::max(saveStall, probe.stop());
        }
        model->setSelectedID(std::nullopt);
        runEventsFor(300);
        // The next opening starts from the stored text again, once the
        // model has published it.
        if (model->entry(entry.id)->transcript.tidy) {
            model->store()->change(entry.id, [](Entry& changed) {
                changed.transcript.tidy.reset();
                return true;
            });
            model->reloadEntries();
            runEventsUntil([&] { return !model->entry(entry.id)->transcript.tidy; });
            runEventsFor(500);
        }
    }
    std::sort(openStalls.begin(), openStalls.end());
    state.counters["stall_max_ms"] = openStalls.last();
    state.counters["stall_median_ms"] = openStalls[openStalls.size() / 2];
    std::sort(openBusiest.begin(), openBusiest.end());
    state.counters["busy_max_ms"] = openBusiest.last();
    state.counters["busy_median_ms"] = openBusiest[openBusiest.size() / 2];
    state.counters["keystroke_ms"] = keystrokeStall;
    state.counters["save_ms"] = saveStall;
}
BENCHMARK(openLongEntry)
    ->DenseRange(0, std::size(longTexts) - 1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace
