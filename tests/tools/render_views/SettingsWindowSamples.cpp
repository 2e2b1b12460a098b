// The Settings window on a real model, on each of its tabs.
#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Shell/JournalGlimmApp.h"
#include "JournalGlimm/SettingsWindow/GeneralSettingsView.h"
#include "JournalGlimm/SettingsWindow/SettingsView.h"
#include "RenderedViews.h"
#include "support/ModelFixture.h"

#include <QCoreApplication>
#include <QVBoxLayout>

namespace jg::render {

namespace {

// The model lives as long as the window on it.
struct SampleModel {
    explicit SampleModel(const RenderContext& context)
    {
        // The tabs show the rows other areas put in, as the application's do.
        JournalGlimmApp::contributeSettingsRows();
        fixture.clock = std::make_shared<test::FakeClock>(context.now);
        fixture.settings->setStyle(context.style);
        model = fixture.make({QStringLiteral("--settings-tab"), context.options.value(QStringLiteral("state"))});
        test::ModelFixture::waitUntilLoaded(*model);
    }

    test::ModelFixture fixture;
    std::unique_ptr<AppModel> model;
};

class SettingsWindowSample : private SampleModel, public SettingsView {
public:
    explicit SettingsWindowSample(const RenderContext& context)
        : SampleModel(context), SettingsView(*model, {QStringLiteral("journalglimm")})
    {
        QCoreApplication::processEvents();
    }
};

// The whole General tab at once, as tall as its content.
class GeneralTabSample : private SampleModel, public QWidget {
public:
    explicit GeneralTabSample(const RenderContext& context) : SampleModel(context)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new GeneralSettingsView(*model, {QStringLiteral("journalglimm")}));
        QCoreApplication::processEvents();
    }
};

} // namespace

std::unique_ptr<QWidget> makeGeneralTabSample(const RenderContext& context)
{
    return std::make_unique<GeneralTabSample>(context);
}

std::unique_ptr<QWidget> makeSettingsWindowSample(const RenderContext& context)
{
    return std::make_unique<SettingsWindowSample>(context);
}

QList<RenderVariant> settingsWindowVariants(const RenderOptions& given)
{
    return variantsPerState(QStringLiteral("settings-window"),
                            {QStringLiteral("general"), QStringLiteral("app"), QStringLiteral("advanced"),
                             QStringLiteral("sync"), QStringLiteral("account")},
                            given);
}

} // namespace jg::render
