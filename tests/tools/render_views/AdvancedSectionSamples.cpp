// The Advanced section of the General tab on a real model: closed, open
// with the own-keys switch off, and with the switch on in two states of the
// key rows (a keyring key that works and an environment key that was
// refused; a keyring key being checked and no key anywhere).
#include "JournalCore/Support/JournalError.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/SettingsWindow/AdvancedSettingsSection.h"
#include "JournalGlimm/SettingsWindow/AdvancedSettingsState.h"
#include "JournalGlimm/SettingsWindow/SettingsChrome.h"
#include "RenderedViews.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <thread>

namespace jg::render {

namespace {

// Holds its answer until the test is cancelled, as a slow vendor would.
bool answerWhenCancelled(const SecretStore&, std::stop_token stop)
{
    while (!stop.stop_requested()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    throw JournalError::cancelled();
}

class AdvancedSectionSample : public QWidget {
public:
    explicit AdvancedSectionSample(const RenderContext& context)
    {
        const QString state = context.options.value(QStringLiteral("state"));
        m_fixture.clock = std::make_shared<test::FakeClock>(context.now);
        m_fixture.settings->setStyle(context.style);
        const bool checking = state == QLatin1String("checking");
        m_fixture.settings->setUseOwnKeys(state == QLatin1String("keys") || checking);
        m_fixture.keychain->setSecret(QStringLiteral("sk-sample-0123456789"), SecretKey::elevenLabsAPIKey);
        if (state == QLatin1String("keys")) {
            m_fixture.environment.insert(QStringLiteral("DEEPSEEK_API_KEY"),
                                         QStringLiteral("sk-env-0123456789"));
        }
        m_model = m_fixture.make();

        auto* page = new SettingsPage;
        auto* section = new AdvancedSettingsSection(*m_model);
        section->setKeyCheck(
            SecretKey::elevenLabsAPIKey, checking ? APIKeyRow::Check(answerWhenCancelled)
                                                  : [](const SecretStore&, std::stop_token) { return true; });
        section->setKeyCheck(SecretKey::deepSeekAPIKey, [](const SecretStore&, std::stop_token) -> bool {
            throw JournalError::providerRejected(401,
                                                 QStringLiteral("invalid_api_key: The key is not valid."));
        });
        page->column()->addWidget(section);
        // Opened once the checks are in place: the rows are built as it opens.
        m_model->advancedSettings().setExpanded(state != QLatin1String("closed"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
        // On screen (never on the real one) already, so the rows read their
        // keys and run their checks before the picture is taken.
        setAttribute(Qt::WA_DontShowOnScreen);
        resize(context.size);
        show();
        QCoreApplication::processEvents();
        if (state == QLatin1String("keys")) {
            test(section->speechRow(), StatusPill::Kind::works);
            test(section->languageRow(), StatusPill::Kind::failed);
        } else if (checking) {
            test(section->speechRow(), StatusPill::Kind::testing);
        }
    }

    // The rows go (and stop their checks) before the model they read.
    ~AdvancedSectionSample() override { qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly)); }

private:
    // Waits for the row's key source, runs its check and waits for `until`.
    static void test(APIKeyRow* row, StatusPill::Kind until)
    {
        test::processEventsUntil([&] { return row->testButton()->isEnabled(); });
        row->testButton()->click();
        test::processEventsUntil([&] { return row->status() && row->status()->kind == until; });
    }

    test::ModelFixture m_fixture;
    std::unique_ptr<AppModel> m_model;
};

} // namespace

std::unique_ptr<QWidget> makeAdvancedSectionSample(const RenderContext& context)
{
    return std::make_unique<AdvancedSectionSample>(context);
}

QList<RenderVariant> advancedSectionVariants(const RenderOptions& given)
{
    return variantsPerState(QStringLiteral("advanced-section"),
                            {QStringLiteral("closed"), QStringLiteral("open"), QStringLiteral("keys"),
                             QStringLiteral("checking")},
                            given);
}

} // namespace jg::render
