// The calendar page on an empty library, on a busy month (several entries on
// some days with talk time, moods and a day last month), and on the busy
// month with weeks from Monday (render with --language id for Indonesian).
#include "JournalGlimm/Insights/CalendarView.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Model/DayClock.h"
#include "RenderedViews.h"
#include "support/ModelFixture.h"
#include "support/SidebarJournal.h"

#include <QVBoxLayout>

namespace jg::render {

namespace {

const QStringList calendarStates = {QStringLiteral("empty"), QStringLiteral("busy"),
                                    QStringLiteral("monday")};

QList<test::SidebarJournal::Spec> busyMonth()
{
    using test::SidebarJournal::day;
    using test::SidebarJournal::hour;
    const QStringList moods = {"calm", "happy", "grateful", "sad", "anxious", "tired", "angry", "neutral"};
    QList<test::SidebarJournal::Spec> specs;
    for (int daysAgo = 0; daysAgo < 20; ++daysAgo) {
        if (daysAgo % 4 == 2) {
            continue; // a quiet day now and then
        }
        // Up to three entries a day.
        for (int index = 0; index <= daysAgo % 3; ++index) {
            test::SidebarJournal::Spec spec;
            spec.secondsBefore = daysAgo * day + (index + 1) * hour;
            spec.title = QStringLiteral("Entry %1").arg(index + 1);
            spec.duration = 90 + 60 * index;
            spec.mood = moods[(daysAgo * 3 + index) % moods.size()];
            specs.append(spec);
        }
    }
    return specs;
}

// Owns what the page shows: a model on a library of its own.
class CalendarSample final : public QWidget {
public:
    explicit CalendarSample(const RenderContext& context)
    {
        const QString state = context.options.value(QStringLiteral("state"), QStringLiteral("busy"));
        m_fixture.clock = std::make_shared<test::FakeClock>(context.now);
        if (state != QStringLiteral("empty")) {
            test::SidebarJournal::write(m_fixture.library,
                                        test::SidebarJournal::entries(busyMonth(), context.now));
        }
        m_model = m_fixture.make();
        test::ModelFixture::waitUntilLoaded(*m_model);
        const Qt::DayOfWeek firstDay = state == QStringLiteral("monday") ? Qt::Monday : Qt::Sunday;
        m_model->dayClock().setCalendarSource([firstDay] {
            return CalendarContext{QTimeZone::utc(), firstDay};
        });
        m_view = new CalendarView(*m_model, [](const QString&) {});

        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(m_view);
    }
    ~CalendarSample() override
    {
        // The page reads the model to the end.
        delete m_view;
    }

private:
    test::ModelFixture m_fixture;
    std::unique_ptr<AppModel> m_model;
    CalendarView* m_view = nullptr;
};

} // namespace

std::unique_ptr<QWidget> makeCalendarSample(const RenderContext& context)
{
    return std::make_unique<CalendarSample>(context);
}

QList<RenderVariant> calendarVariants(const RenderOptions& given)
{
    return variantsPerState(QStringLiteral("calendar"), calendarStates, given);
}

} // namespace jg::render
