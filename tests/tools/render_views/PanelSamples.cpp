// The floating panels: the "Entry ready" toast with each figure, the
// recording panel in each state of its recording, and both panels' windows
// with their shadows as a compositing desktop shows them.
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Panels/FloatingPanel.h"
#include "JournalGlimm/Panels/HUDView.h"
#include "JournalGlimm/Panels/ToastView.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Settings/PreferencesStore.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "RenderedViews.h"

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QVBoxLayout>
#include <stdexcept>
#include <vector>

namespace jg::render {

namespace {

// A clock that never moves, so every render shows the same moment.
class StillClock final : public ModelClock {
public:
    explicit StillClock(QDateTime now) : m_now(std::move(now)) {}
    QDateTime now() const override { return m_now; }
    Instant continuousNow() const override { return std::chrono::seconds(1000); }
    quint64 scheduleWake(double, Wake) override { return ++m_lastWake; }
    void cancelWake(quint64) override {}
    void sleepBlocking(double, std::stop_token) override {}

private:
    QDateTime m_now;
    quint64 m_lastWake = 0;
};

std::unique_ptr<QWidget> column(const QList<QWidget*>& views)
{
    auto page = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(page.get());
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    for (QWidget* view : views) {
        layout->addWidget(view, 0, Qt::AlignLeft | Qt::AlignTop);
    }
    layout->addStretch();
    return page;
}

// The recording states the panel is drawn in.
struct HUDState {
    const char* name;
    int seconds;
    enum class Then { record, pause, sleep, deviceLost, ask } then;
};
constexpr HUDState hudStates[] = {
    {"recording", 247, HUDState::Then::record},
    {"paused", 754, HUDState::Then::pause},
    {"sleep", 1865, HUDState::Then::sleep},
    {"device-lost", 42, HUDState::Then::deviceLost},
    // Inside the quiet stretch of the demo's levels, long enough for the
    // silence warning.
    {"silent", 51, HUDState::Then::record},
    {"question", 3729, HUDState::Then::ask},
};

const HUDState& hudState(const QString& name)
{
    for (const HUDState& state : hudStates) {
        if (name == QLatin1String(state.name)) {
            return state;
        }
    }
    throw std::invalid_argument(qPrintable(QStringLiteral("--state ") + name));
}

// One model for every panel render, with a recorder that plays its demo
// levels only when told: the panel reads nothing else of it. It lives in a
// folder of its own until the application object goes.
class PanelModel final : public QObject {
public:
    PanelModel() : QObject(qApp)
    {
        const QString config = m_folder.filePath(QStringLiteral("preferences.json"));
        m_settings = std::make_unique<AppSettings>(PreferencesStore::open(config));
        m_settings->setLibraryPath(m_folder.filePath(QStringLiteral("library")));
        AppModel::Services services;
        services.clock =
            std::make_shared<StillClock>(QDateTime(QDate(2024, 5, 14), QTime(9, 41), QTimeZone::utc()));
        services.environment = QHash<QString, QString>();
        services.executableFolder = m_folder.path();
        services.recorder.runsMeterLoop = false;
        model = std::make_unique<AppModel>(
            *m_settings,
            LaunchOptions::parse({QStringLiteral("journalglimm"), QStringLiteral("--no-keychain")}),
            services);
    }
    ~PanelModel() override { model.reset(); }

    static AppModel& shared()
    {
        static PanelModel* const made = new PanelModel;
        return *made->model;
    }

private:
    QTemporaryDir m_folder;
    std::unique_ptr<AppSettings> m_settings;

public:
    std::unique_ptr<AppModel> model;
};

void prepare(AppModel& model, const HUDState& state)
{
    VoiceRecorder& recorder = model.recorder();
    recorder.discard();
    model.setHudConfirmingDiscard(false);
    recorder.startDemo();
    const int ticks =
        int(state.seconds / LevelMeter::tickSeconds) + (state.then == HUDState::Then::record ? 12 : 0);
    for (int tick = 0; tick < ticks; ++tick) {
        recorder.meterTick();
    }
    switch (state.then) {
    case HUDState::Then::record:
        break;
    case HUDState::Then::pause:
        recorder.pause();
        break;
    case HUDState::Then::sleep:
        recorder.interruptSegment(VoiceRecorder::PauseReason::sleep);
        break;
    case HUDState::Then::deviceLost:
        recorder.interruptSegment(VoiceRecorder::PauseReason::deviceLost);
        break;
    case HUDState::Then::ask:
        model.setHudConfirmingDiscard(true);
        break;
    }
}

// A stretch of desktop with floating panels' windows on it, each painted
// whole (its see-through frame and shadow included) over the page.
class DesktopWithPanels final : public QWidget {
public:
    void add(std::unique_ptr<FloatingPanel> panel) { m_panels.push_back(std::move(panel)); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QPoint at(margin, margin);
        for (const std::unique_ptr<FloatingPanel>& panel : m_panels) {
            panel->render(&painter, at, QRegion(), QWidget::DrawChildren);
            at.ry() += panel->height() + margin;
        }
    }

private:
    static constexpr int margin = 8;
    std::vector<std::unique_ptr<FloatingPanel>> m_panels;
};

} // namespace

std::unique_ptr<QWidget> makeFloatingPanelsSample(const RenderContext& context)
{
    AppModel& model = PanelModel::shared();
    prepare(model, hudState(QStringLiteral("recording")));
    const auto clock = std::make_shared<StillClock>(context.now);
    QWidget* views[] = {
        new ToastView({QStringLiteral("Your entry is ready"), QStringLiteral("Morning walk by the river"),
                       std::nullopt, DecorationLevel::playful},
                      {}, {}, clock),
        new HUDView(model.recording(), model.clock(), model.recordingActions()),
    };
    auto page = std::make_unique<DesktopWithPanels>();
    for (QWidget* view : views) {
        auto panel = std::make_unique<FloatingPanel>(view, view->size(), nullptr);
        StyleEnvironment::setAppStyle(panel.get(), context.style);
        StyleEnvironment::setColorScheme(panel.get(), context.scheme);
        page->add(std::move(panel));
    }
    return page;
}

std::unique_ptr<QWidget> makeReadyToastSample(const RenderContext& context)
{
    const auto clock = std::make_shared<StillClock>(context.now);
    const auto toast = [&](const char* name, std::optional<GlimmCharacter> companion,
                           DecorationLevel decoration) {
        return new ToastView(
            {QStringLiteral("Your entry is ready"), QString::fromUtf8(name), companion, decoration}, {}, {},
            clock);
    };
    return column({
        toast("Morning walk by the river", GlimmCharacter::luna, DecorationLevel::playful),
        toast("Coffee with Sari", GlimmCharacter::pip, DecorationLevel::calm),
        toast("Notes after the meeting", std::nullopt, DecorationLevel::calm),
        toast("A quiet evening", GlimmCharacter::luna, DecorationLevel::minimal),
        toast("A very long name for an entry that cannot fit on one line of the toast", std::nullopt,
              DecorationLevel::playful),
    });
}

std::unique_ptr<QWidget> makeRecordingHUDSample(const RenderContext& context)
{
    AppModel& model = PanelModel::shared();
    prepare(model, hudState(context.options.value(QStringLiteral("state"))));
    return column({new HUDView(model.recording(), model.clock(), model.recordingActions())});
}

QList<RenderVariant> recordingHUDVariants(const RenderOptions& given)
{
    QList<const HUDState*> states;
    if (given.contains(QStringLiteral("state"))) {
        states.append(&hudState(given.value(QStringLiteral("state"))));
    } else {
        for (const HUDState& state : hudStates) {
            states.append(&state);
        }
    }
    QList<RenderVariant> variants;
    for (const HUDState* state : std::as_const(states)) {
        for (const AppStyle style : AppStyles::allCases) {
            for (const ColorScheme scheme : ColorSchemes::allCases) {
                RenderOptions options = given;
                options.insert(QStringLiteral("state"), QLatin1String(state->name));
                variants.append({QStringLiteral("recording-hud-%1-%2-%3")
                                     .arg(QLatin1String(state->name), AppStyles::rawValue(style),
                                          ColorSchemes::rawValue(scheme)),
                                 style, scheme, options});
            }
        }
    }
    return variants;
}

} // namespace jg::render
