// The Permissions block of the General tab in a small page of its own, on a
// controller whose sources are set by the sample: the first launch, all
// good, and the problems with their buttons and captions.
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Onboarding/PermissionsController.h"
#include "JournalGlimm/Onboarding/PermissionsSettingsRows.h"
#include "JournalGlimm/SettingsWindow/SettingsChrome.h"
#include "RenderedViews.h"
#include "support/FakeClock.h"

#include <QVBoxLayout>

namespace jg::render {

namespace {

class PermissionsRowsSample final : public QWidget {
public:
    explicit PermissionsRowsSample(const RenderContext& context)
        : m_clock(std::make_shared<test::FakeClock>(context.now))
    {
        const QString state = context.options.value(QStringLiteral("state"));
        m_controller.notificationsAvailable = state != QLatin1String("fresh");
        m_controller.openURL = [](const QUrl&) {
        };
        m_controller.microphoneStatus = [state] {
            return state == QLatin1String("fresh") ? 0 : state == QLatin1String("problems") ? 2 : 3;
        };
        const bool problems = state == QLatin1String("problems");
        m_controller.notificationSettings =
            [problems](const PermissionsController::NotificationAnswer& answer) {
                answer(problems ? PermissionsController::Notifications::off
                                : PermissionsController::Notifications::allowed);
            };
        if (state != QLatin1String("fresh")) {
            m_controller.voiceMemosOverride =
                PermissionsController::VoiceMemosOverride{true, QStringLiteral("/")};
            if (problems) {
                m_controller.folderProbe = [](const QString&) {
                    return PermissionsController::Folder::noAccess;
                };
            }
        }
        m_controller.refresh();

        auto* page = new SettingsPage;
        auto* section = new SettingsSection(L10n::string(QStringLiteral("App")), std::nullopt);
        section->content()->addWidget(new SettingsDivider);
        auto* rows = new PermissionsSettingsRows(m_controller, *m_clock);
        section->content()->addWidget(rows);
        page->column()->addWidget(section);
        m_page = page;
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(page);
    }
    ~PermissionsRowsSample() override { delete m_page; }

private:
    std::shared_ptr<test::FakeClock> m_clock;
    PermissionsController m_controller;
    QWidget* m_page = nullptr;
};

} // namespace

std::unique_ptr<QWidget> makePermissionsRowsSample(const RenderContext& context)
{
    return std::make_unique<PermissionsRowsSample>(context);
}

QList<RenderVariant> permissionsRowsVariants(const RenderOptions& given)
{
    return variantsPerState(QStringLiteral("permissions-rows"),
                            {QStringLiteral("fresh"), QStringLiteral("good"), QStringLiteral("problems")},
                            given);
}

} // namespace jg::render
