// The "Jump to…" palette over the small palette journal: as it opens (the
// newest entries and every action), for "garden" (a tag to go to, entries
// and the search-all row) and for a query nothing matches.
#include "JournalGlimm/CommandPalette/CommandPaletteView.h"
#include "JournalGlimm/CommandPalette/CommandPaletteViewModel.h"
#include "JournalGlimm/CommandPalette/PaletteList.h"
#include "JournalGlimm/Model/AppModel.h"
#include "RenderedViews.h"
#include "support/BuildPaths.h"
#include "support/EntryFolder.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"
#include "support/SidebarJournal.h"

#include <QVariantAnimation>
#include <QVBoxLayout>

namespace jg::render {

namespace {

const QStringList paletteStates = {QStringLiteral("empty"), QStringLiteral("garden"), QStringLiteral("none")};

class PaletteSample final : public QWidget {
public:
    explicit PaletteSample(const RenderContext& context)
    {
        m_fixture.clock = std::make_shared<test::FakeClock>(context.now);
        test::SidebarJournal::write(m_fixture.library,
                                    EntryFolder::read(test::BuildPaths::fixture(u"palette/journal")));
        m_model = m_fixture.make();
        test::ModelFixture::waitUntilLoaded(*m_model);
        m_model->setShowingCommandPalette(true);
        m_view = new CommandPaletteView(*m_model);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(m_view);
        m_query = context.options.value(QStringLiteral("state"), QStringLiteral("empty"));
    }
    ~PaletteSample() override
    {
        // The view reads the model to the end; the model and its fixture go
        // with the members, before QWidget would delete its children.
        delete m_view;
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        CommandPaletteViewModel& palette = m_view->palette();
        test::processEventsUntil([&] { return palette.indexReady(); });
        const QString query = m_query == QLatin1String("garden") ? QStringLiteral("garden")
                              : m_query == QLatin1String("none") ? QStringLiteral("zzqx")
                                                                 : QString();
        palette.setQuery(query);
        test::processEventsUntil([&] {
            return palette.resultsQuery() == query &&
                   m_view->measuredListHeight() == m_view->list()->contentHeight() &&
                   (m_view->entrance() == nullptr ||
                    m_view->entrance()->state() == QAbstractAnimation::Stopped);
        });
    }

private:
    test::ModelFixture m_fixture;
    std::unique_ptr<AppModel> m_model;
    CommandPaletteView* m_view = nullptr;
    QString m_query;
};

} // namespace

std::unique_ptr<QWidget> makePaletteSample(const RenderContext& context)
{
    return std::make_unique<PaletteSample>(context);
}

QList<RenderVariant> paletteVariants(const RenderOptions& given)
{
    return variantsPerState(QStringLiteral("command-palette"), paletteStates, given);
}

} // namespace jg::render
