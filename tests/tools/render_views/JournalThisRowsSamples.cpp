// The Voice Memos rows of the General tab in a small page of their own, on
// the real controller of a model of the sample's own: off, on and watching,
// with the folder gone, and with the folder refused.
#include "JournalGlimm/Import/JournalThisController.h"
#include "JournalGlimm/Import/JournalThisSettingsRows.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/SettingsWindow/SettingsChrome.h"
#include "RenderedViews.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"

#include <cerrno>
#include <QVBoxLayout>

namespace jg::render {

namespace {

// Puts the settings rows of a real JournalThisController on a page, in a situation chosen by the
// "state" option. The constructor starts the controller, prepares the folder the state calls for,
// waits for the scan to end and only then builds the rows. Model and fixture belong to the sample
// and must outlive the page, which the destructor therefore deletes itself before the members go.
class JournalThisRowsSample final : public QWidget {
public:
    explicit JournalThisRowsSample(const RenderContext& context)
    {
        const QString state = context.options.value(QStringLiteral("state"));
        m_fixture.clock = std::make_shared<test::FakeClock>(context.now);
        m_model = m_fixture.make();
        test::ModelFixture::waitUntilLoaded(*m_model);
        JournalThisController& controller = m_model->journalThis();
        controller.start(m_model.get());
        // The refusal is simulated by a lister that reports EACCES, so no real folder permissions
        // change. It is installed before the feature is enabled below, so the scan that follows
        // already meets it.
        if (state == QLatin1String("permission")) {
            controller.setFolderLister([](const QString&) {
                return VoiceMemosFolder::Listing{{}, EACCES, QStringLiteral("Permission denied")};
            });
        }
        // "off" skips the whole block and leaves the controller without a folder set here. "on"
        // has no test of its own: it is the plain path, which any unknown or missing state would
        // also take.
        if (state != QLatin1String("off")) {
            const QString recordings = m_fixture.folder(QStringLiteral("Voice Memos/Recordings"));
            // For "gone" the path ends in Recordings/Gone, a subfolder that is not created here.
            controller.setFolder(state == QLatin1String("gone") ? recordings + QStringLiteral("/Gone")
                                                                : recordings);
            controller.setVoiceMemosEnabled(true);
            // Scanning needs the event loop to run, so events are processed until it ends and the
            // rows are built on its outcome.
            test::processEventsUntil([&] { return !controller.isScanning(); });
        }

        auto* page = new SettingsPage;
        auto* section = new SettingsSection(L10n::string(QStringLiteral("App")), std::nullopt);
        section->content()->addWidget(new SettingsDivider);
        section->content()->addWidget(new JournalThisSettingsRows(controller));
        section->content()->addWidget(new SettingsDivider);
        page->column()->addWidget(section);
        m_page = page;
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(page);
    }
    ~JournalThisRowsSample() override { delete m_page; }

private:
    // Members are destroyed in reverse order, so the model goes before the fixture it was made
    // from.
    test::ModelFixture m_fixture;
    std::unique_ptr<AppModel> m_model;
    QWidget* m_page = nullptr;
};

} // namespace

std::unique_ptr<QWidget> makeJournalThisRowsSample(const RenderContext& context)
{
    return std::make_unique<JournalThisRowsSample>(context);
}

QList<RenderVariant> journalThisRowsVariants(const RenderOptions& given)
{
    return variantsPerState(
        QStringLiteral("journal-this-rows"),
        {QStringLiteral("off"), QStringLiteral("on"), QStringLiteral("gone"), QStringLiteral("permission")},
        given);
}

} // namespace jg::render
