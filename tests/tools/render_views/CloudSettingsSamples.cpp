// The managed cloud's rows of the Sync tab on real account and cloud
// controllers, answered by the fake services inside the process: signed
// out, signed in with 30 % and 97 % of the storage in use and with the usage
// unavailable, while the journal key is being fetched, and after the service
// said the session expired.
#include "JournalGlimm/Foundation/ModelClock.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/SettingsWindow/SettingsChrome.h"
#include "JournalGlimm/Sync/CloudController.h"
#include "JournalGlimm/Sync/CloudSyncSettingsRows.h"
#include "JournalServices/Cloud/CloudStorageUsage.h"
#include "RenderedViews.h"
#include "support/CloudSettingsBed.h"
#include "support/LogRecorder.h"

#include <QCoreApplication>
#include <QVBoxLayout>

namespace jg::render {

namespace {

constexpr qint64 gigabyte = 1024LL * 1024 * 1024;

test::CloudSettingsBed::Options optionsFor(const QString& state)
{
    if (state == QLatin1String("signed-out")) {
        return {.signedIn = false};
    }
    if (state == QLatin1String("fetching-key") || state == QLatin1String("session-expired")) {
        return {.kind = SyncProviderKind::cloud};
    }
    return {};
}

// A page that owns the model its rows are drawn from.
class CloudSettingsSample : public QWidget {
public:
    explicit CloudSettingsSample(const RenderContext& context)
        : m_state(context.options.value(QStringLiteral("state"))), m_bed(optionsFor(m_state), context.now)
    {
        if (m_state == QLatin1String("usage-97")) {
            m_bed.answerUsage(97 * gigabyte / 10, 10 * gigabyte);
        } else if (m_state == QLatin1String("usage-unavailable")) {
            // No usage, and no figure in the service's other answers: nor
            // in those an earlier sample of this process recorded.
            CloudStorageUsage::shared()->reset();
            test::FakeCloudService::Reply notFound = test::CloudSettingsBed::error(404, "not_found");
            notFound.headers.append({"X-GL-Storage-Used", QByteArray()});
            m_bed.usage.set(notFound);
        } else {
            m_bed.answerUsage(3 * gigabyte, 10 * gigabyte);
        }
        if (m_state == QLatin1String("fetching-key")) {
            m_bed.key.hold();
        } else if (m_state == QLatin1String("session-expired")) {
            m_bed.key.set(test::CloudSettingsBed::error(401, "session_expired"));
        }
        m_bed.start();
        AppModel& model = m_bed.model();
        CloudController& cloud = model.cloud();
        if (m_state != QLatin1String("signed-out")) {
            model.settings().setLastSyncAt(context.now.addSecs(-5 * 60));
            cloud.refreshUsage();
            test::processEventsUntil(
                [&cloud] { return cloud.usage().has_value() || cloud.usageUnavailable(); });
        }
        if (m_state == QLatin1String("fetching-key")) {
            test::processEventsUntil([&cloud] { return cloud.isFetchingKey(); });
        } else if (m_state == QLatin1String("session-expired")) {
            test::processEventsUntil([&cloud] { return cloud.issue().has_value(); });
        }
        // Hosted as the Sync tab hosts them: in a section of a settings page.
        auto* page = new SettingsPage;
        auto* section = new SettingsSection(L10n::string(QStringLiteral("Sync")), std::nullopt);
        section->content()->addWidget(new CloudSyncSettingsRows(
            model.account(), model.cloud(), model.settings(), model.clock().shared_from_this()));
        page->column()->addWidget(section);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
        QCoreApplication::processEvents();
    }

    // The rows go before the model they read.
    ~CloudSettingsSample() override { qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly)); }

private:
    QString m_state;
    test::CloudSettingsBed m_bed;
};

} // namespace

std::unique_ptr<QWidget> makeCloudSettingsSample(const RenderContext& context)
{
    return std::make_unique<CloudSettingsSample>(context);
}

QList<RenderVariant> cloudSettingsVariants(const RenderOptions& given)
{
    return variantsPerState(QStringLiteral("cloud-settings"),
                            {QStringLiteral("signed-out"), QStringLiteral("usage-30"),
                             QStringLiteral("usage-97"), QStringLiteral("usage-unavailable"),
                             QStringLiteral("fetching-key"), QStringLiteral("session-expired")},
                            given);
}

} // namespace jg::render
