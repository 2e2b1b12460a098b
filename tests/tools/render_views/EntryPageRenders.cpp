// The entry page on a real model whose library holds one sample entry, on a
// clock that stands still: a finished voice entry, the same showing its
// original, a typed entry, a long entry whose summary offers "more", entries
// on their way (transcribing, tidying, a typed one tidying), failed ones (a
// missing key, a busy service, no internet), ones held for sign-in (signed
// out or expired, voice or written), the find bar over the text, a failed
// export's notice with the re-run undo chip, and an entry with a conflict
// copy kept beside it; and the sheet on an entry's conflict copies.
#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/EntryPage/BodyEditor.h"
#include "JournalGlimm/EntryPage/ConflictCopySheet.h"
#include "JournalGlimm/EntryPage/EntryFindBar.h"
#include "JournalGlimm/EntryPage/EntryPageState.h"
#include "JournalGlimm/EntryPage/EntryPageView.h"
#include "RenderedViews.h"
#include "support/EntryPageSamples.h"
#include "support/ModelFixture.h"

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace jg::render {

namespace {

// Builds an entry page, or the sheet on conflict copies, as a widget that owns everything it
// reads. The state name from the context's options is used twice: sampleFor turns it into an
// entry, then stage sets up what surrounds that entry in the model and on the page. A name that
// neither one handles gives a plain finished voice entry. EntryPageSample ties this together in a
// fixed order: clock, model, loaded library, stored entry, page, staging. Its changeFeedback runs
// the staging again on the finished page to picture a change.
const QStringList entryPageStates = {QStringLiteral("voice-done"),
                                     QStringLiteral("voice-original"),
                                     QStringLiteral("typed"),
                                     QStringLiteral("long"),
                                     QStringLiteral("processing"),
                                     QStringLiteral("refining"),
                                     QStringLiteral("typed-tidying"),
                                     QStringLiteral("failed-key"),
                                     QStringLiteral("failed-busy"),
                                     QStringLiteral("failed-offline"),
                                     QStringLiteral("signed-out-voice"),
                                     QStringLiteral("signed-out-written"),
                                     QStringLiteral("expired-voice"),
                                     QStringLiteral("expired-written"),
                                     QStringLiteral("find-bar"),
                                     QStringLiteral("notice-undo"),
                                     QStringLiteral("conflict-copy")};

// Both values go into one arg call, so a percent sign inside the summary is not taken for a
// placeholder.
QString waitingFor(PlanBlock block)
{
    return QStringLiteral("Waiting for the account (%1): %2")
        .arg(PlanBlocks::rawValue(block), PlanBlocks::summary(block));
}

// The entry comes in by value, so the caller's sample stays as it was. Once stage reads failed,
// failedStage is the one field that still tells which step the entry stopped at.
Entry failedWith(Entry entry, PipelineStage stage, const QString& error)
{
    entry.pipeline.stage = PipelineStage::failed;
    entry.pipeline.failedStage = stage;
    entry.pipeline.lastError = error;
    return entry;
}

Entry heldBy(Entry entry, PlanBlock block)
{
    // A held entry does not count as failed: it stays at the step it waits to begin, and only
    // lastError tells of the wait. A typed entry has no voice to transcribe, so its step is
    // refining.
    entry.pipeline.stage = entry.isTyped() ? PipelineStage::refining : PipelineStage::transcribing;
    entry.pipeline.lastError = waitingFor(block);
    return entry;
}

Entry sampleFor(const QString& state, const QDateTime& now)
{
    using namespace test::EntryPageSamples;
    // The ID is fixed and not made from createdAt, which follows the clock and lies one hour
    // before it.
    const QString id = QStringLiteral("2025-03-14_080000_abcde");
    const QDateTime createdAt = now.addSecs(-3600);
    if (state == QLatin1String("typed")) {
        return typed(id, createdAt);
    }
    if (state == QLatin1String("long")) {
        return longEntry(id, createdAt);
    }
    if (state == QLatin1String("processing")) {
        return processing(id, createdAt);
    }
    if (state == QLatin1String("refining")) {
        // The voice entry has its words but is still being refined, so the raw transcript alone is
        // borrowed from the finished sample. All else stays as in the processing one.
        Entry entry = processing(id, createdAt);
        entry.pipeline.stage = PipelineStage::refining;
        entry.transcript.raw = voiceDone(id, createdAt).transcript.raw;
        return entry;
    }
    if (state == QLatin1String("typed-tidying")) {
        Entry entry = typed(id, createdAt);
        // The stage is only half of this state: stage() also records a processing start for the
        // entry's ID.
        entry.pipeline.stage = PipelineStage::recorded;
        return entry;
    }
    if (state == QLatin1String("failed-key")) {
        return failedWith(processing(id, createdAt), PipelineStage::transcribing,
                          QStringLiteral("Missing API key: ELEVENLABS_API_KEY"));
    }
    if (state == QLatin1String("failed-busy")) {
        // Starts from the finished voice entry, not the processing one, because a failure in
        // refining comes after transcribing and so leaves a raw transcript behind.
        return failedWith(voiceDone(id, createdAt), PipelineStage::refining,
                          QStringLiteral("Provider rejected the request (429): rate limited"));
    }
    if (state == QLatin1String("failed-offline")) {
        return failedWith(typed(id, createdAt), PipelineStage::refining,
                          QStringLiteral("Network problem: Not connected to the internet"));
    }
    if (state == QLatin1String("signed-out-voice")) {
        return heldBy(processing(id, createdAt), PlanBlock::signedOut);
    }
    if (state == QLatin1String("signed-out-written")) {
        return heldBy(typed(id, createdAt), PlanBlock::signedOut);
    }
    if (state == QLatin1String("expired-voice")) {
        return heldBy(processing(id, createdAt), PlanBlock::sessionExpired);
    }
    if (state == QLatin1String("expired-written")) {
        return heldBy(typed(id, createdAt), PlanBlock::sessionExpired);
    }
    // Where "voice-done" lands, and also the states that differ only in what stage() adds:
    // "voice-original", "find-bar", "notice-undo" and "conflict-copy". The sheet's sample passes
    // an empty name to get here too.
    return voiceDone(id, createdAt);
}

// What the state shows beyond the entry itself.
void stage(const QString& state, AppModel& model, EntryPageView& page, const Entry& entry)
{
    if (state == QLatin1String("processing") || state == QLatin1String("refining") ||
        state == QLatin1String("typed-tidying")) {
        // The start lies 74 seconds back, and the constructor moves the clock on by 3 after
        // staging, which leaves it 77 seconds past the start.
        model.setProcessingStartedAt(entry.id, model.clock().now().addSecs(-74));
    }
    if (state == QLatin1String("voice-original")) {
        page.state().setShowOriginal(true);
    }
    if (state == QLatin1String("find-bar")) {
        EntryFindBar& bar = *page.bodyEditor()->findBar();
        bar.open(true);
        // The word must be in the field before findNext looks for it. The replacement is only
        // filled in; nothing here carries it out.
        bar.searchField()->setText(QStringLiteral("river"));
        bar.replaceField()->setText(QStringLiteral("lake"));
        bar.findNext();
    }
    if (state == QLatin1String("notice-undo")) {
        model.setActionNotice(ActionNotice{
            entry.id,
            QStringLiteral("The entry could not be exported. You do not have permission to save there.")});
        RerunUndo undo = RerunUndo::snapshot(entry, RerunMode::tidy);
        // Counted from the clock at this moment. In the constructor the clock then moves on by 3,
        // leaving 24 seconds of the 27; when changeFeedback comes through here, no such step
        // follows and all 27 remain.
        undo.expiresAt = model.clock().now().addSecs(27);
        model.setRerunUndo(undo);
    }
    if (state == QLatin1String("conflict-copy")) {
        // The copy keeps the entry's ID and differs in its tidy text, so the store can keep it as
        // another version of the same entry.
        Entry version = entry;
        version.transcript.tidy = QStringLiteral("Walked to the river before work. The laptop's version.");
        model.store()->writeConflictCopy(version, model.clock().now());
    }
    // The page was built before any of this was set, so it has to read the model once more. Every
    // state passes through here, even one that set nothing.
    page.refresh();
}

// Owns the model the page reads.
class EntryPageSample final : public QWidget {
public:
    explicit EntryPageSample(const RenderContext& context)
    {
        // The clock goes into the fixture before make() builds the model, so entry dates, staging
        // and model share one time.
        m_fixture.clock = std::make_shared<test::FakeClock>(context.now);
        m_model = m_fixture.make();
        test::ModelFixture::waitUntilLoaded(*m_model);
        const QString state = context.options.value(QStringLiteral("state"));
        // Stored only after the library has loaded. The page then finds the entry by ID, and stage
        // gets the entry that add returned.
        const Entry entry = test::EntryPageSamples::add(*m_model, sampleFor(state, context.now));
        m_page = new EntryPageView(m_model->entryPageSources(), entry.id);
        stage(state, *m_model, *m_page, entry);
        // The companion has come in and settled into writing.
        m_fixture.clock->advance(3);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(m_page);
    }
    // Members are destroyed before the QWidget base deletes its children. Left to the base, the
    // page would outlive m_model.
    ~EntryPageSample() override
    {
        // The page reads the model to the end.
        delete m_page;
    }

    // The feedback of the page's actions changing: "Copy" turns into
    // "Copied", and the notice and the undo chip come in, or go when shown.
    void changeFeedback()
    {
        const QString& id = m_page->entryID();
        m_model->setCopiedFlashID(id);
        // Works as a switch: a sample that already shows a notice loses it and the undo chip, any
        // other gains both. The copied flash is set first, so the refresh in either branch picks
        // it up.
        if (m_model->actionNotice()) {
            m_model->setActionNotice(std::nullopt);
            m_model->setRerunUndo(std::nullopt);
            m_page->refresh();
        } else {
            stage(QStringLiteral("notice-undo"), *m_model, *m_page, *m_model->entry(id));
        }
    }

private:
    // Declared before m_model, so the fixture outlives the model made from it.
    test::ModelFixture m_fixture;
    std::unique_ptr<AppModel> m_model;
    EntryPageView* m_page = nullptr;
};

// The sheet on two conflict copies of the sample entry, the newer shown.
class ConflictCopySheetSample final : public QWidget {
public:
    explicit ConflictCopySheetSample(const RenderContext& context)
    {
        QStringList copies;
        // Minutes before the clock's time. The file for 5 comes first in the list and is the
        // newer, at 300 seconds back against 1200.
        for (int minutes : {5, 20}) {
            Entry version = sampleFor(QString(), context.now);
            version.transcript.tidy =
                QStringLiteral("I walked down to the river this morning. It was really "
                               "quiet; the fog still lay on the water.\n\n"
                               "Written on the laptop before the phone's version arrived.");
            version.updatedAt = context.now.addSecs(-60 * minutes);
            // The file object ends with each turn of the loop, which flushes and closes it, so
            // both copies are complete before the sheet gets their paths.
            QFile copy(m_folder.filePath(QStringLiteral("conflict-%1.json").arg(minutes)));
            copy.open(QIODevice::WriteOnly);
            copy.write(JSONCoding::encode(version));
            copies.append(copy.fileName());
        }
        m_sheet = new ConflictCopySheet(copies);
        // Clears any window type the sheet was made with, so that it sits in the layout as a plain
        // child and does not open as a window.
        m_sheet->setWindowFlags(Qt::Widget);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(m_sheet);
    }
    // The sheet goes while its files still exist; m_folder removes them when it is destroyed just
    // afterwards.
    ~ConflictCopySheetSample() override { delete m_sheet; }

private:
    QTemporaryDir m_folder;
    ConflictCopySheet* m_sheet = nullptr;
};

} // namespace

std::unique_ptr<QWidget> makeCopySheetSample(const RenderContext& context)
{
    return std::make_unique<ConflictCopySheetSample>(context);
}

std::unique_ptr<QWidget> makeEntryPageSample(const RenderContext& context)
{
    return std::make_unique<EntryPageSample>(context);
}

void changeEntryPage(QWidget& view, const RenderContext&)
{
    // The cast checks the type, so a widget of another kind is left unchanged.
    if (auto* sample = dynamic_cast<EntryPageSample*>(&view)) {
        sample->changeFeedback();
    }
}

QList<RenderVariant> entryPageVariants(const RenderOptions& given)
{
    return variantsPerState(QStringLiteral("entry-page"), entryPageStates, given);
}

} // namespace jg::render
