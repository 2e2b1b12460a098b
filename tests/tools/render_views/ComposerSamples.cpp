// The composer sheet on a real model, on a clock that stands still: empty
// with a language-model key, with text and a save failure, and with text but
// no key (the switch off and disabled, with its caption).
#include "JournalCore/Support/SecretStore.h"
#include "JournalGlimm/Composer/ComposerView.h"
#include "JournalGlimm/Model/AppModel.h"
#include "RenderedViews.h"
#include "support/ModelFixture.h"

#include <QVBoxLayout>

namespace jg::render {

namespace {

const QStringList composerStates = {QStringLiteral("empty"), QStringLiteral("text-error"),
                                    QStringLiteral("no-key")};

const QString sampleText = QStringLiteral(
    "Walked to the market before the rain. The mangoes are finally sweet again, and the old man at "
    "the corner stall remembered my name.\n\nI want to write more often, even if it is only a few lines.");

// Owns the model the sheet reads; the sheet is laid in as a plain widget so
// the render holds it in one picture.
class ComposerSample final : public QWidget {
public:
    explicit ComposerSample(const RenderContext& context)
    {
        const QString state = context.options.value(QStringLiteral("state"));
        m_fixture.clock = std::make_shared<test::FakeClock>(context.now);
        if (state != QLatin1String("no-key")) {
            m_fixture.keychain->setSecret(QStringLiteral("sk-sample"), SecretKey::deepSeekAPIKey);
        }
        m_model = m_fixture.make();
        test::ModelFixture::waitUntilLoaded(*m_model);
        m_model->setComposerDate(context.now.addSecs(-20 * 60));
        if (state != QLatin1String("empty")) {
            m_model->setComposerText(sampleText);
        }
        if (state == QLatin1String("text-error")) {
            m_model->setComposerError(
                QStringLiteral("The entry could not be saved. There is no space left on the disk."));
        }
        m_view = new ComposerView(m_model->composer(), m_model->settings(), m_model->clock(),
                                  m_model->composerActions(), this);
        m_view->setWindowFlags(Qt::Widget);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(m_view);
        // The companion has settled into writing.
        m_fixture.clock->advance(3);
    }
    ~ComposerSample() override
    {
        // The sheet reads the model to the end.
        delete m_view;
    }

private:
    test::ModelFixture m_fixture;
    std::unique_ptr<AppModel> m_model;
    ComposerView* m_view = nullptr;
};

} // namespace

std::unique_ptr<QWidget> makeComposerSample(const RenderContext& context)
{
    return std::make_unique<ComposerSample>(context);
}

QList<RenderVariant> composerVariants(const RenderOptions& given)
{
    return variantsPerState(QStringLiteral("composer"), composerStates, given);
}

} // namespace jg::render
