// The Sync tab on a real model, one picture per target: the managed cloud
// (signed out), off, a folder with a long path, and a bucket whose
// connection test was answered by a small store on loopback.
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/SettingsWindow/SyncSettingsView.h"
#include "RenderedViews.h"
#include "support/LogRecorder.h"
#include "support/LoopbackServer.h"
#include "support/ModelFixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace jg::render {

namespace {

// A listing of an empty bucket: all a connection test asks for.
test::LoopbackServer::Reply emptyListing(const test::LoopbackServer::Request&)
{
    return test::LoopbackServer::Reply::text(
        200,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<ListBucketResult xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\"><Name>journal</Name>"
        "<Prefix></Prefix><KeyCount>0</KeyCount><MaxKeys>1</MaxKeys><IsTruncated>false</IsTruncated>"
        "</ListBucketResult>",
        "application/xml");
}

struct SampleModel {
    explicit SampleModel(const RenderContext& context) : state(context.options.value(QStringLiteral("state")))
    {
        fixture.clock = std::make_shared<test::FakeClock>(context.now);
        AppSettings& settings = *fixture.settings;
        settings.setStyle(context.style);
        if (state == QLatin1String("cloud")) {
            settings.setSyncKind(SyncProviderKind::cloud);
        } else if (state == QLatin1String("folder")) {
            settings.setSyncKind(SyncProviderKind::folder);
            settings.setSyncFolderPath(QStringLiteral(
                "/home/ana/Nextcloud/Documents/Journals/Journal Glimm/Shared with the family"));
        } else if (state == QLatin1String("s3")) {
            settings.setSyncKind(SyncProviderKind::s3);
            settings.setS3Endpoint(bucket.url(QStringLiteral("/")).toString());
            settings.setS3Bucket(QStringLiteral("journal"));
            settings.setS3Prefix(QStringLiteral("ana"));
            fixture.keychain->setSecret(QStringLiteral("AKIARENDERSAMPLE"), SecretKey::s3AccessKey);
            fixture.keychain->setSecret(QStringLiteral("render/sample/secret"), SecretKey::s3SecretKey);
        }
        if (state != QLatin1String("off")) {
            settings.setLastSyncAt(context.now.addSecs(-5 * 60));
            settings.setLastSyncMessage(state == QLatin1String("folder")
                                            ? QStringLiteral("The sync folder is not available.")
                                            : QStringLiteral("Uploaded 3, downloaded 1."));
            settings.setLastSyncFailed(state == QLatin1String("folder"));
        }
        model = fixture.make();
        test::ModelFixture::waitUntilLoaded(*model);
    }

    QString state;
    test::LoopbackServer bucket{emptyListing};
    test::ModelFixture fixture;
    std::unique_ptr<AppModel> model;
};

class SyncTabSample : private SampleModel, public QWidget {
public:
    explicit SyncTabSample(const RenderContext& context) : SampleModel(context)
    {
        auto* view = new SyncSettingsView(*model);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(view);
        // Shown once here, so the key fields have read where their keys
        // come from and the test has answered before the picture.
        setAttribute(Qt::WA_DontShowOnScreen);
        resize(context.size);
        show();
        if (state == QLatin1String("s3")) {
            test::processEventsUntil([view] {
                return view->accessKeyField()->placeholderText() != view->keyPlaceholder(SecretSource::none);
            });
            view->testButton()->click();
            test::processEventsUntil([view] { return !view->isTestRunning() && view->testStatus(); });
        }
        // The tool shows it again in the look of the picture, and lays it
        // out for that showing.
        hide();
    }
};

} // namespace

std::unique_ptr<QWidget> makeSyncTabSample(const RenderContext& context)
{
    return std::make_unique<SyncTabSample>(context);
}

QList<RenderVariant> syncTabVariants(const RenderOptions& given)
{
    return variantsPerState(
        QStringLiteral("sync-tab"),
        {QStringLiteral("cloud"), QStringLiteral("off"), QStringLiteral("folder"), QStringLiteral("s3")},
        given);
}

} // namespace jg::render
