// The entry page on a real model whose library holds one sample entry, on a
// clock that stands still: a finished voice entry, a typed entry, a long
// entry whose summary offers "more", and a voice entry being transcribed.
#include "JournalGlimm/EntryPage/EntryPageView.h"
#include "RenderedViews.h"
#include "support/EntryPageSamples.h"
#include "support/ModelFixture.h"

#include <QVBoxLayout>

namespace jg::render {

namespace {

const QStringList entryPageStates = {QStringLiteral("voice-done"), QStringLiteral("typed"),
                                     QStringLiteral("long"), QStringLiteral("processing")};

Entry sampleFor(const QString& state, const QDateTime& now)
{
    using namespace test::EntryPageSamples;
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
    return voiceDone(id, createdAt);
}

// Owns the model the page reads.
class EntryPageSample final : public QWidget {
public:
    explicit EntryPageSample(const RenderContext& context)
    {
        m_fixture.clock = std::make_shared<test::FakeClock>(context.now);
        m_model = m_fixture.make();
        test::ModelFixture::waitUntilLoaded(*m_model);
        const Entry entry = test::EntryPageSamples::add(
            *m_model, sampleFor(context.options.value(QStringLiteral("state")), context.now));
        m_page = new EntryPageView(*m_model, entry.id);
        // The companion has come in and settled into writing.
        m_fixture.clock->advance(3);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(m_page);
    }
    ~EntryPageSample() override
    {
        // The page reads the model to the end.
        delete m_page;
    }

private:
    test::ModelFixture m_fixture;
    std::unique_ptr<AppModel> m_model;
    EntryPageView* m_page = nullptr;
};

} // namespace

std::unique_ptr<QWidget> makeEntryPageSample(const RenderContext& context)
{
    return std::make_unique<EntryPageSample>(context);
}

QList<RenderVariant> entryPageVariants(const RenderOptions& given)
{
    return variantsPerState(QStringLiteral("entry-page"), entryPageStates, given);
}

} // namespace jg::render
