// The style and companion choice of the General tab's App section, on a real
// model whose stored style is the rendered one: each style adopted with its
// own decoration and companion (paper with Luna, ink with Pip, midnight with
// none), and the note of a fresh style pick shown under the style cards.
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/SettingsWindow/CompanionChoicePicker.h"
#include "JournalGlimm/SettingsWindow/SettingsChrome.h"
#include "JournalGlimm/SettingsWindow/StyleSettingsRow.h"
#include "RenderedViews.h"
#include "support/ModelFixture.h"

#include <QCoreApplication>
#include <QVBoxLayout>

namespace jg::render {

namespace {

// A page that owns the model its controls are drawn from.
class StyleChoiceSample : public QWidget {
public:
    explicit StyleChoiceSample(const RenderContext& context)
    {
        m_fixture.settings->adopt(context.style);
        m_model = m_fixture.make();
        m_model->setStyleNoteShown(true);
        auto* page = new SettingsPage;
        auto* section = new SettingsSection(QStringLiteral("App"), std::nullopt);
        section->content()->addWidget(new StyleSettingsRow(*m_model));
        section->content()->addWidget(new SettingsDivider);
        section->content()->addWidget(
            new SettingsRow(QStringLiteral("Companion"), new CompanionChoicePicker(m_model->settings())));
        page->column()->addWidget(section);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
        QCoreApplication::processEvents();
    }

    // The controls go before the model they read.
    ~StyleChoiceSample() override { qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly)); }

private:
    test::ModelFixture m_fixture;
    std::unique_ptr<AppModel> m_model;
};

} // namespace

std::unique_ptr<QWidget> makeStyleChoiceSample(const RenderContext& context)
{
    return std::make_unique<StyleChoiceSample>(context);
}

} // namespace jg::render
