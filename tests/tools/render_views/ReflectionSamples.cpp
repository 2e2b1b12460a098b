// The Home page's weekly reflection card in each of its states (an opened
// reflection, a new one, one whose excerpt is cut, the offer, writing with
// the companion and writing under minimal decoration), and a reflection's
// text with a heading, paragraphs, a list and inline formatting.
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Reflections/ReflectionText.h"
#include "JournalGlimm/Reflections/WeekReflectionCard.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "RenderedViews.h"
#include "support/FakeClock.h"
#include "support/ModelFixture.h"

namespace jg::render {

namespace {

// These strings are the whole link between the variant list and the card: sampleCard() and the
// page's constructor compare against them. A state added here without a branch there is drawn as
// the "read" card, unless its name begins with "writing".
const QStringList cardStates = {QStringLiteral("read"),    QStringLiteral("new"),
                                QStringLiteral("long"),    QStringLiteral("offer"),
                                QStringLiteral("writing"), QStringLiteral("writing-minimal")};

// Turns a state into the value the card is built from, so the controller need not be brought into
// that state first. An unknown or empty state falls through to a stored reflection with the short
// text and a false flag.
ReflectionsController::HomeCard sampleCard(const QString& state)
{
    if (state == QStringLiteral("offer")) {
        return ReflectionsController::Offer{QStringLiteral("2024-W19"), 4};
    }
    // A prefix test, so "writing" and "writing-minimal" give the same card; they differ in the
    // decoration level the constructor sets.
    if (state.startsWith(QStringLiteral("writing"))) {
        return ReflectionsController::Writing{};
    }
    Reflection reflection;
    reflection.id = QStringLiteral("2024-W19");
    reflection.text = state == QStringLiteral("long")
                          ? QStringLiteral("## The week\nYou slept better after the long walks by the river, "
                                           "wrote most mornings, and found the quiet evenings easier than "
                                           "you expected; the dinner with Ana stood out.")
                          : QStringLiteral("A calmer week, with long walks.");
    // The flag is true for "new" and "long" and false for "read", so "long" differs from "new" in
    // its text alone.
    return ReflectionsController::StoredCard{reflection, state == QStringLiteral("new") ||
                                                             state == QStringLiteral("long")};
}

// A page that owns the model its card reads.
class ReflectionCardSample : public QWidget {
public:
    // The clock goes into the fixture before make(), and the model is loaded before its settings
    // are overridden and the card is built on them.
    explicit ReflectionCardSample(const RenderContext& context)
    {
        const QString state = context.options.value(QStringLiteral("state"));
        fixture.clock = std::make_shared<test::FakeClock>(context.now);
        model = fixture.make();
        test::ModelFixture::waitUntilLoaded(*model);
        model->settings().setDecorationOverride(
            state == QStringLiteral("writing-minimal") ? DecorationLevel::minimal : DecorationLevel::playful);
        model->settings().setCompanionHiddenOverride(false);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(20, 20, 20, 20);
        column->addWidget(new WeekReflectionCard(model->reflections(), model->settings(), model->clock(),
                                                 sampleCard(state)),
                          0, Qt::AlignHCenter);
        // Takes up the height left over, so the card stays at the top.
        column->addStretch();
    }

    // Declared before the model so that it is destroyed after it: members go in reverse order, and
    // the model was made from this fixture.
    test::ModelFixture fixture;
    std::unique_ptr<AppModel> model;
};

} // namespace

std::unique_ptr<QWidget> makeReflectionCardSample(const RenderContext& context)
{
    return std::make_unique<ReflectionCardSample>(context);
}

// With no "state" in the options this gives all six states in each style and colour scheme; with
// one, that state alone.
QList<RenderVariant> reflectionCardVariants(const RenderOptions& given)
{
    return variantsPerState(QStringLiteral("week-reflection-card"), cardStates, given);
}

// The text is fixed, so no model is built and the context goes unused.
std::unique_ptr<QWidget> makeReflectionTextSample(const RenderContext&)
{
    auto page = std::make_unique<QWidget>();
    QVBoxLayout* column = paperCardColumn(*page);
    // The three list items open with three different marks, the headings with two depths of #, and
    // the inline samples cover bold, emphasis, strikethrough, code and a link.
    column->addWidget(new ReflectionText(QStringLiteral(
        "## Themes\n"
        "You wrote most mornings this week, and the **long walks** by the river came up again and again. "
        "Sleep was _better_ after them.\n"
        "\n"
        "- Dinner with Ana and the neighbours\n"
        "* A ~~rushed~~ slower Wednesday\n"
        "\u2022 `morning pages` four days out of five\n"
        "\n"
        "# A question for next week\n"
        "What would make the evenings as easy as the mornings? See [the notes](https://example.org).")));
    column->addStretch();
    return page;
}

} // namespace jg::render
