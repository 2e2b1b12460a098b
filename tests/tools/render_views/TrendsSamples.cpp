// The trends card on an empty library, on a busy month (five tags, a mood on
// most of the last thirty days, a few quiet days and one without a mood),
// and on a narrow card where chips and legend wrap.
#include "JournalGlimm/Insights/AppInsights.h"
#include "JournalGlimm/Insights/TrendsView.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Model/DayClock.h"
#include "RenderedViews.h"
#include "support/ModelFixture.h"
#include "support/SidebarJournal.h"

#include <QVBoxLayout>

namespace jg::render {

namespace {

constexpr int narrowWidth = 240;

const QStringList trendsStates = {QStringLiteral("empty"), QStringLiteral("busy"), QStringLiteral("narrow")};

QList<test::SidebarJournal::Spec> busyMonth()
{
    using test::SidebarJournal::day;
    using test::SidebarJournal::hour;
    const QStringList moods = {"calm", "happy", "grateful", "sad", "anxious", "tired", "angry", "neutral"};
    const QStringList tags = {"work", "family", "running", "reading", "garden", "travel"};
    QList<test::SidebarJournal::Spec> specs;
    for (int daysAgo = 0; daysAgo < 30; ++daysAgo) {
        if (daysAgo % 7 == 3 || daysAgo == 12) {
            continue; // a quiet day now and then
        }
        test::SidebarJournal::Spec spec;
        spec.secondsBefore = daysAgo * day + hour;
        spec.title = QStringLiteral("A day");
        spec.source = EntrySource::text;
        if (daysAgo != 5) {
            spec.mood = moods[(daysAgo * 5) % moods.size()];
        }
        spec.tags = {tags[daysAgo % 4 == 0 ? 0 : daysAgo % tags.size()]};
        if (daysAgo % 3 == 0) {
            spec.tags.append(QStringLiteral("family"));
        }
        specs.append(spec);
    }
    return specs;
}

// Owns what the card shows: a model on a library of its own.
class TrendsSample final : public QWidget {
public:
    explicit TrendsSample(const RenderContext& context)
    {
        const QString state = context.options.value(QStringLiteral("state"), QStringLiteral("busy"));
        m_fixture.clock = std::make_shared<test::FakeClock>(context.now);
        if (state != QStringLiteral("empty")) {
            test::SidebarJournal::write(m_fixture.library,
                                        test::SidebarJournal::entries(busyMonth(), context.now));
        }
        m_model = m_fixture.make();
        test::ModelFixture::waitUntilLoaded(*m_model);
        m_view = new TrendsView(*m_model);
        m_view->setNow(context.now);
        m_view->setDayMap(AppInsights::dayMap(m_model->entries(), m_model->dayClock().calendar()));

        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(12, 12, 12, 12);
        if (state == QStringLiteral("narrow")) {
            // As tall as the card needs at that width, so the wrapped rows show.
            m_view->setFixedSize(narrowWidth, m_view->heightForWidth(narrowWidth));
        }
        column->addWidget(m_view, 0, state == QStringLiteral("narrow") ? Qt::AlignLeft : Qt::Alignment());
        column->addStretch();
    }
    ~TrendsSample() override
    {
        // The card reads the model to the end.
        delete m_view;
    }

private:
    test::ModelFixture m_fixture;
    std::unique_ptr<AppModel> m_model;
    TrendsView* m_view = nullptr;
};

} // namespace

std::unique_ptr<QWidget> makeTrendsSample(const RenderContext& context)
{
    return std::make_unique<TrendsSample>(context);
}

QList<RenderVariant> trendsVariants(const RenderOptions& given)
{
    return variantsPerState(QStringLiteral("trends"), trendsStates, given);
}

} // namespace jg::render
