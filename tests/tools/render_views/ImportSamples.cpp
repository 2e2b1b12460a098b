// The import sheet on a real model in each phase: reading, a failed read, a
// plan with seven problems and recordings without transcripts, a run under
// way, and a stopped run's summary with both notes and its problems.
#include "JournalGlimm/Import/ImportView.h"
#include "JournalGlimm/Model/AppModel.h"
#include "RenderedViews.h"
#include "support/ImportControllerProbe.h"
#include "support/ModelFixture.h"

#include <QVBoxLayout>

namespace jg::render {

namespace {

// Builds an import view fixed in one of six phases, so that each can be rendered without importing
// anything. The "state" option of the render context picks a name, samplePhase() turns that name
// into a controller phase filled with invented figures, and a probe puts the phase on the model's
// controller before the view is created. The same names drive the list of variants, so a name
// added here also needs a branch in samplePhase().
const QStringList importStates = {QStringLiteral("reading"),   QStringLiteral("failed"),
                                  QStringLiteral("ready"),     QStringLiteral("nothing-new"),
                                  QStringLiteral("importing"), QStringLiteral("finished")};

// Shared by the ready and finished phases. The order matters, because the finished report takes
// just the first three.
QList<ImportProblem> sampleProblems()
{
    QList<ImportProblem> problems{
        {ImportProblemKind::missingPhoto, QStringLiteral("2023-03-05 Morning pages"), {}, 0, {}},
        ImportProblem::unsupported(2, QStringLiteral("video"),
                                   QStringLiteral("2023-03-06 Clips from the day")),
        {ImportProblemKind::extraAudio, QStringLiteral("2023-03-05 Two takes"), {}, 0, {}},
        {ImportProblemKind::emptyEntry, QStringLiteral("Evening walk"), {}, 0, {}},
        {ImportProblemKind::missingAudio, QStringLiteral("2023-03-07 Note"), {}, 0, {}},
        {ImportProblemKind::indexUnreadable, {}, {}, 0, {}},
        {ImportProblemKind::photoFailed, QStringLiteral("2023-04-02"), {}, 0, {}},
    };
    return problems;
}

// "reading" has no branch of its own: it falls through to the last return, as does a missing or
// misspelt state, so a typing error shows up as the reading phase and not as a failure.
ImportController::Phase samplePhase(const QString& state)
{
    if (state == QLatin1String("failed")) {
        return ImportController::Failed{QStringLiteral("No Day One entries found. Choose the JSON export (a "
                                                       ".zip or .json file) made with Day One's Export.")};
    }
    if (state == QLatin1String("ready")) {
        ImportPlan plan{ImportFormat::dayOne};
        plan.entries = 42;
        // Text and voice add up to the entries above: 35 + 7 = 42. Of the 7 voice entries, 4 are
        // counted as transcribed and 1 as still to transcribe, which leaves 2 in neither count.
        plan.textEntries = 35;
        plan.voiceEntries = 7;
        plan.transcribedVoiceEntries = 4;
        plan.voiceEntriesToTranscribe = 1;
        plan.photos = 18;
        plan.alreadyImported = 3;
        plan.problems = sampleProblems();
        return ImportController::Ready{plan};
    }
    if (state == QLatin1String("nothing-new")) {
        // Everything was imported before: the plan offers Import, disabled.
        ImportPlan plan{ImportFormat::dayOne};
        plan.alreadyImported = 42;
        return ImportController::Ready{plan};
    }
    if (state == QLatin1String("importing")) {
        return ImportController::Importing{{17, 42, 15, 2}};
    }
    if (state == QLatin1String("finished")) {
        ImportReport report{ImportFormat::dayOne};
        // Counting from 10 keeps the day at two digits without padding: the IDs run from
        // 2023-03-10 to 2023-03-21. Their number, 12, matches the 10 text and 2 voice entries
        // below.
        for (int index = 0; index < 12; ++index) {
            report.createdIDs.append(QStringLiteral("2023-03-%1_080000_abcde").arg(index + 10));
        }
        report.textEntries = 10;
        report.voiceEntries = 2;
        report.photos = 5;
        report.alreadyImported = 3;
        report.failed = 1;
        report.newestID = report.createdIDs.last();
        // Takes indexes 0 to 8, while the next line takes 10 and 11, as many as there are voice
        // entries. Index 9, the entry of 2023-03-19, is in neither list.
        report.tidyQueued = report.createdIDs.mid(0, 9);
        report.awaitingTranscription = report.createdIDs.mid(10, 2);
        report.problems = sampleProblems().mid(0, 3);
        report.cancelled = true;
        return ImportController::Finished{report};
    }
    return ImportController::Reading{};
}

// Owns the model the sheet reads.
class ImportSample final : public QWidget {
public:
    explicit ImportSample(const RenderContext& context)
    {
        const QString state = context.options.value(QStringLiteral("state"));
        // The clock has to be in the fixture before make() builds the model from it.
        m_fixture.clock = std::make_shared<test::FakeClock>(context.now);
        m_model = m_fixture.make();
        test::ModelFixture::waitUntilLoaded(*m_model);
        ImportController& controller = m_model->importer();
        ImportControllerProbe::setSourceName(controller, QStringLiteral("Journal Export 2024-05-01.zip"));
        ImportControllerProbe::setPhase(controller, samplePhase(state));
        m_view = new ImportView(*m_model, this);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(m_view, 0, Qt::AlignTop);
    }
    // Qt would delete the child view only in the QWidget destructor, after the members are gone,
    // and the view refers to the model. Deleting it here, which also takes it off the parent's
    // child list, keeps the model alive until the view is gone.
    ~ImportSample() override { delete m_view; }

private:
    // Declared before the model so that it is destroyed after it.
    test::ModelFixture m_fixture;
    std::unique_ptr<AppModel> m_model;
    ImportView* m_view = nullptr;
};

} // namespace

std::unique_ptr<QWidget> makeImportSheetSample(const RenderContext& context)
{
    return std::make_unique<ImportSample>(context);
}

QList<RenderVariant> importSheetVariants(const RenderOptions& given)
{
    return variantsPerState(QStringLiteral("import-sheet"), importStates, given);
}

} // namespace jg::render
