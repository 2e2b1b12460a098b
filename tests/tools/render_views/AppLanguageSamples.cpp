// The app-language row in the settings' App section of an English interface,
// with Indonesian chosen: the relaunch line below the picker, in Indonesian.
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/SettingsWindow/AppLanguageRow.h"
#include "JournalGlimm/SettingsWindow/SettingsChrome.h"
#include "RenderedViews.h"
#include "support/ModelFixture.h"

#include <QCoreApplication>
#include <QVBoxLayout>

namespace jg::render {

namespace {

// A page that owns the model its row is drawn from.
class AppLanguageSample : public QWidget {
public:
    AppLanguageSample()
    {
        m_model = m_fixture.make();
        m_model->settings().setAppLanguage(AppLanguage::id);
        auto* page = new SettingsPage;
        auto* section = new SettingsSection(L10n::string(QStringLiteral("App")), std::nullopt);
        section->content()->addWidget(
            new AppLanguageRow(*m_model, {QStringLiteral("journalglimm")}, [](const QStringList&) {}));
        page->column()->addWidget(section);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
        QCoreApplication::processEvents();
    }

    // The row goes before the model it reads.
    ~AppLanguageSample() override { qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly)); }

private:
    test::ModelFixture m_fixture;
    std::unique_ptr<AppModel> m_model;
};

} // namespace

std::unique_ptr<QWidget> makeAppLanguageSample(const RenderContext&)
{
    return std::make_unique<AppLanguageSample>();
}

} // namespace jg::render
