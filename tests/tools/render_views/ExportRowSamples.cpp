// The "Export journal" row on a real model, in the Journal section of a
// settings page, with each export state: nothing yet, without a library,
// running, finished (also squeezed into a narrow card), and failed.
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/SettingsWindow/ExportJournalRow.h"
#include "JournalGlimm/SettingsWindow/SettingsChrome.h"
#include "RenderedViews.h"
#include "support/AppModelProbe.h"
#include "support/ModelFixture.h"

#include <QCoreApplication>
#include <QVBoxLayout>

namespace jg::render {

namespace {

// Outside any home folder, so the sentence reads the same on every machine.
const QString exportFolder = QStringLiteral("/srv/exports/Journal Glimm Export 2026-03-14");

std::optional<JournalExportState> stateFor(const QString& state)
{
    if (state == QLatin1String("running")) {
        return JournalExportState::running(3, 12);
    }
    if (state == QLatin1String("finished") || state == QLatin1String("finished-narrow")) {
        return JournalExportState::finished(12, exportFolder);
    }
    if (state == QLatin1String("failed")) {
        return JournalExportState::failed(L10n::string(QStringLiteral("The journal could not be exported.")) +
                                          u' ' +
                                          L10n::string(QStringLiteral("The file could not be saved.")));
    }
    return std::nullopt;
}

// A page that owns the model its row is drawn from.
class ExportRowSample : public QWidget {
public:
    explicit ExportRowSample(const RenderContext& context)
    {
        const QString state = context.options.value(QStringLiteral("state"));
        fixture.clock = std::make_shared<test::FakeClock>(context.now);
        model = fixture.make();
        test::ModelFixture::waitUntilLoaded(*model);
        if (state == QLatin1String("no-library")) {
            AppModelProbe::closeLibrary(*model);
        }
        model->setJournalExportState(stateFor(state));

        auto* page = new SettingsPage;
        auto* section = new SettingsSection(L10n::string(QStringLiteral("Journal")), std::nullopt);
        section->content()->addWidget(new ExportJournalRow(*model));
        if (state == QLatin1String("finished-narrow")) {
            section->setMaximumWidth(340);
        }
        page->column()->addWidget(section);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
        QCoreApplication::processEvents();
    }

    // The row goes before the model it reads.
    ~ExportRowSample() override { qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly)); }

private:
    test::ModelFixture fixture;
    std::unique_ptr<AppModel> model;
};

} // namespace

std::unique_ptr<QWidget> makeExportRowSample(const RenderContext& context)
{
    return std::make_unique<ExportRowSample>(context);
}

QList<RenderVariant> exportRowVariants(const RenderOptions& given)
{
    return variantsPerState(QStringLiteral("export-row"),
                            {QStringLiteral("none"), QStringLiteral("no-library"), QStringLiteral("running"),
                             QStringLiteral("finished"), QStringLiteral("finished-narrow"),
                             QStringLiteral("failed")},
                            given);
}

} // namespace jg::render
