// One Ask turn in each of its conditions: thinking with the companion,
// thinking with the spinner (minimal decoration), answered with three
// citation chips (one title long enough to be cut) and failed.
#include "JournalGlimm/Ask/AskTurnView.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "RenderedViews.h"
#include "support/FakeClock.h"
#include "support/ModelFixture.h"

namespace jg::render {

namespace {

// Draws a single Ask turn on a paper card, without a controller or an assistant: the turn is put
// together by hand from the state's name. The page keeps that turn beside a loaded model and hands
// the view a function that returns it. The state is read twice, once to fill the turn and once to
// choose the decoration level, which is all that separates the two thinking pictures.
const QStringList askTurnStates = {QStringLiteral("thinking"), QStringLiteral("thinking-spinner"),
                                   QStringLiteral("answered"), QStringLiteral("failed")};

AskSource sampleSource(const QString& id, const QString& title, const QDateTime& createdAt)
{
    AskSource source;
    source.entryID = id;
    source.title = title;
    source.createdAt = createdAt;
    return source;
}

// Fills only what the state needs and returns early: a thinking turn has no error, sources or
// answer, and a failed one has just its error. A name that matches neither, "answered" included,
// falls through to the full answer.
AskTurn sampleTurn(const QString& state, const QDateTime& now)
{
    AskTurn turn{QUuid::createUuid(), QStringLiteral("What did I do last week?"), {}, {}, {}, false};
    // The prefix matches both "thinking" and "thinking-spinner", so the two get equal turns apart
    // from their ids.
    if (state.startsWith(QStringLiteral("thinking"))) {
        turn.isThinking = true;
        return turn;
    }
    if (state == QStringLiteral("failed")) {
        turn.error = QStringLiteral("DeepSeek took too long to answer. Please try again.");
        return turn;
    }
    turn.sources = {
        sampleSource(QStringLiteral("run"), QStringLiteral("Run by the river"), now.addDays(-6)),
        // Sixty characters: cut to 44 on its chip.
        sampleSource(QStringLiteral("dinner"),
                     QStringLiteral("Dinner with Ana and the neighbours after the long hike home"),
                     now.addDays(-5)),
        sampleSource(QStringLiteral("pages"), QStringLiteral("Morning pages"), now.addDays(-4)),
    };
    // The markers count from one in the order of the sources above: [1] is the run, [2] the dinner
    // and [3] the morning pages. Both id lists repeat that order, so a source that is moved or
    // added has to change in all of these places.
    turn.answer =
        AskAnswer{QStringLiteral("You went for a **run by the river** on Tuesday [1], had dinner with "
                                 "Ana and the neighbours [2] and kept up your *morning pages* [1, 3]."),
                  {QStringLiteral("run"), QStringLiteral("dinner"), QStringLiteral("pages")},
                  {QStringLiteral("run"), QStringLiteral("dinner"), QStringLiteral("pages")}};
    return turn;
}

// A page that owns the model its turn view reads.
class AskTurnSample : public QWidget {
public:
    explicit AskTurnSample(const RenderContext& context)
        : turn(sampleTurn(context.options.value(QStringLiteral("state")), context.now))
    {
        // The same now dates the sources, so their ages of six, five and four days agree with the
        // model's clock.
        fixture.clock = std::make_shared<test::FakeClock>(context.now);
        model = fixture.make();
        test::ModelFixture::waitUntilLoaded(*model);
        const bool spinner =
            context.options.value(QStringLiteral("state")) == QStringLiteral("thinking-spinner");
        model->settings().setDecorationOverride(spinner ? DecorationLevel::minimal
                                                        : DecorationLevel::playful);
        // Set for the spinner state as well, so a hidden companion cannot be the reason for the
        // spinner.
        model->settings().setCompanionHiddenOverride(false);
        QVBoxLayout* column = paperCardColumn(*this);
        // The function returns a copy of the page's turn at each call; the turn does not change
        // after construction, so each call gives the same content.
        column->addWidget(new AskTurnView(*model, [this] { return turn; }, {}, {}));
        // Takes up the height left below the turn, which keeps it at the top of the card.
        column->addStretch();
    }

    test::ModelFixture fixture;
    std::unique_ptr<AppModel> model;
    AskTurn turn;
};

} // namespace

std::unique_ptr<QWidget> makeAskTurnSample(const RenderContext& context)
{
    return std::make_unique<AskTurnSample>(context);
}

QList<RenderVariant> askTurnVariants(const RenderOptions& given)
{
    return variantsPerState(QStringLiteral("ask-turn"), askTurnStates, given);
}

} // namespace jg::render
