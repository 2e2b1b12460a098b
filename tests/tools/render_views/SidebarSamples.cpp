// The sidebar on a small journal: as it opens with one entry selected, while
// a search and a filter narrow it, on an empty library, with a row's context
// menu open, and as a new entry moves in.
#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Sidebar/SidebarList.h"
#include "JournalGlimm/Sidebar/SidebarSections.h"
#include "JournalGlimm/Sidebar/SidebarView.h"
#include "RenderedViews.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"
#include "support/SidebarJournal.h"

#include <QMenu>
#include <QVBoxLayout>

namespace jg::render {

namespace {

enum class SidebarState { opened, searched, empty, menu, motion };

// The sample journal with every entry finished: an unfinished entry's dot
// pulses on the wall clock, which no render can hold still.
QList<test::SidebarJournal::Spec> finishedSample()
{
    QList<test::SidebarJournal::Spec> specs = test::SidebarJournal::sample();
    specs.removeIf(
        [](const test::SidebarJournal::Spec& spec) { return !PipelineStages::isTerminal(spec.stage); });
    return specs;
}

// Owns what the sidebar shows: a model on a library of its own.
class SidebarSample final : public QWidget {
public:
    SidebarSample(const RenderContext& context, SidebarState state)
    {
        m_fixture.clock = std::make_shared<test::FakeClock>(context.now);
        if (state != SidebarState::empty) {
            const QList<test::SidebarJournal::Spec> specs =
                state == SidebarState::motion ? finishedSample() : test::SidebarJournal::sample();
            test::SidebarJournal::write(m_fixture.library, test::SidebarJournal::entries(specs, context.now));
        }
        m_model = m_fixture.make();
        test::ModelFixture::waitUntilLoaded(*m_model);
        if ((state == SidebarState::opened || state == SidebarState::motion) &&
            !m_model->entries().isEmpty()) {
            m_model->setSelectedID(m_model->entries().at(1).id);
        }
        if (state == SidebarState::searched) {
            m_model->filterBySource(EntrySource::voice);
            m_model->setSearchText(QStringLiteral("river"));
            // Past the pause the model waits for after typing.
            m_fixture.clock->advance(1);
            test::processEventsUntil([this] { return showsSnippets(); });
        }
        m_view = new SidebarView(m_model->sidebarInputs(), {});
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(m_view);
        if (state == SidebarState::menu) {
            showRowMenu();
        }
    }
    ~SidebarSample() override
    {
        // The view reads the model to the end.
        delete m_view;
    }

    // Saves a new entry and waits until the list shows its row, moving in.
    void insertEntry(const QDateTime& now)
    {
        const Entry made = m_model->store()->create(
            test::SidebarJournal::entries(
                {{10 * test::SidebarJournal::minute, QStringLiteral("Lunch by the river"), EntrySource::voice,
                  95, PipelineStage::done, QStringLiteral("calm")}},
                now)
                .constFirst());
        m_model->reloadEntries();
        test::processEventsUntil([&] { return m_view->list()->items().rowOf(made.id).has_value(); });
    }

private:
    // The first row's menu, drawn over the list as a child, where the
    // pointer would have opened it.
    void showRowMenu()
    {
        const RowModel row = m_model->sidebarSections().first().days.first().rows.first();
        QMenu* menu = m_view->list()->contextMenu(row, this);
        menu->setWindowFlags(Qt::Widget);
        menu->move(70, 110);
        menu->resize(menu->sizeHint());
        menu->show();
    }

    bool showsSnippets() const
    {
        for (const SidebarSection& section : m_model->sidebarSections()) {
            for (const SidebarDay& day : section.days) {
                for (const RowModel& row : day.rows) {
                    if (row.snippet) {
                        return true;
                    }
                }
            }
        }
        return false;
    }

    test::ModelFixture m_fixture;
    std::unique_ptr<AppModel> m_model;
    SidebarView* m_view = nullptr;
};

} // namespace

std::unique_ptr<QWidget> makeSidebarSample(const RenderContext& context)
{
    return std::make_unique<SidebarSample>(context, SidebarState::opened);
}

std::unique_ptr<QWidget> makeSidebarSearchSample(const RenderContext& context)
{
    return std::make_unique<SidebarSample>(context, SidebarState::searched);
}

std::unique_ptr<QWidget> makeSidebarEmptySample(const RenderContext& context)
{
    return std::make_unique<SidebarSample>(context, SidebarState::empty);
}

std::unique_ptr<QWidget> makeSidebarMenuSample(const RenderContext& context)
{
    return std::make_unique<SidebarSample>(context, SidebarState::menu);
}

std::unique_ptr<QWidget> makeSidebarMotionSample(const RenderContext& context)
{
    return std::make_unique<SidebarSample>(context, SidebarState::motion);
}

void insertSidebarEntry(QWidget& view, const RenderContext& context)
{
    static_cast<SidebarSample&>(view).insertEntry(context.now);
}

} // namespace jg::render
