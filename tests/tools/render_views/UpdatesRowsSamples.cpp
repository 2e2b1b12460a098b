// The updates rows of the General tab in a small page of their own: a build
// without an updater, an updater that could not start, and a running one.
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/SettingsWindow/SettingsChrome.h"
#include "JournalGlimm/SettingsWindow/UpdatesSettingsRows.h"
#include "JournalGlimm/Updates/UpdatesController.h"
#include "RenderedViews.h"

#include <QVBoxLayout>

namespace jg::render {

namespace {

// Shows the updates rows inside a settings page and section, driven by an updates controller that
// belongs to the sample. The controller gets its environment first, is then started unless the
// state is none, and only after that are the rows built on it. The failed state differs from the
// running one only in the configuration the environment hands out.
class UpdatesRowsSample final : public QWidget {
public:
    explicit UpdatesRowsSample(const RenderContext& context)
    {
        const QString state = context.options.value(QStringLiteral("state"));
        const bool fails = state == QLatin1String("failed");
        // Has to come before startUpdater, so that the start finds this environment and not the
        // default one.
        m_updates.setEnvironment({.arguments = QStringList{QStringLiteral("journalglimm")},
                                  .signingTeamID = [] { return std::optional<QString>(); },
                                  .configuration =
                                      [fails] {
                                          // For the failed state this stays as constructed,
                                          // without the sample's feed, key or version. The flag is
                                          // captured by value because the function may be called
                                          // after the constructor's locals are gone.
                                          UpdaterConfiguration configuration;
                                          if (!fails) {
                                              // Never reached: the sample checks nothing.
                                              configuration.feedURL = QUrl(
                                                  QStringLiteral("http://127.0.0.1:1/updates/appcast.xml"));
                                              configuration.publicKey = QByteArray(32, 'k');
                                              configuration.currentVersion = QStringLiteral("1.0");
                                          }
                                          return configuration;
                                      },
                                  .presents = false});
        // With none the configuration would be complete, but the updater is simply not started.
        if (state != QLatin1String("none")) {
            m_updates.startUpdater(false);
        }

        auto* page = new SettingsPage;
        auto* section = new SettingsSection(L10n::string(QStringLiteral("App")), std::nullopt);
        section->content()->addWidget(new SettingsDivider);
        section->content()->addWidget(new UpdatesSettingsRows(m_updates));
        page->column()->addWidget(section);
        m_page = page;
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(page);
    }
    // The rows refer to m_updates, and members are destroyed before QWidget deletes its children.
    // Deleting the page here takes the rows away while the controller still exists; the page also
    // leaves its parent's child list, so it is not deleted twice.
    ~UpdatesRowsSample() override { delete m_page; }

private:
    UpdatesController m_updates;
    QWidget* m_page = nullptr;
};

} // namespace

std::unique_ptr<QWidget> makeUpdatesRowsSample(const RenderContext& context)
{
    return std::make_unique<UpdatesRowsSample>(context);
}

QList<RenderVariant> updatesRowsVariants(const RenderOptions& given)
{
    return variantsPerState(QStringLiteral("updates-rows"),
                            {QStringLiteral("none"), QStringLiteral("failed"), QStringLiteral("running")},
                            given);
}

} // namespace jg::render
