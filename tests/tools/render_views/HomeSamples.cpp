// The home page's recording surfaces on a real model whose recorder plays a
// fake input at set levels, on a clock that stands still: the record area,
// the recording panel and each hint, in the states a person checks.
#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Home/HomeHint.h"
#include "JournalGlimm/Home/RecordArea.h"
#include "JournalGlimm/Home/RecordingPanel.h"
#include "RenderedViews.h"
#include "support/FakeAudioSource.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"

#include <cmath>
#include <limits>
#include <QVBoxLayout>
#include <stdexcept>

namespace jg::render {

namespace {

constexpr double silence = -std::numeric_limits<double>::infinity();

// The tone level (dB) that the meter reads as `level`: the inverse of its
// mapping ((dB + 45) / 35) ^ 1.5.
double decibelsFor(double level)
{
    return 35 * std::pow(level, 2.0 / 3.0) - 45;
}

// A page that owns the model its views are drawn from.
class HomeSample : public QWidget {
public:
    HomeSample(const RenderContext& context, const QStringList& arguments)
    {
        fixture.clock = std::make_shared<test::FakeClock>(context.now);
        const std::shared_ptr<test::FakeClock> clock = fixture.clock;
        fixture.recorder = {.audioSource = input.factory(),
                            .clock = [clock] { return clock->now(); },
                            .runsMeterLoop = false};
        model = fixture.make(arguments);
        test::ModelFixture::waitUntilLoaded(*model);
    }

    ~HomeSample() override
    {
        if (model->recorder().isActive()) {
            model->recorder().discard();
        }
    }

    VoiceRecorder& recorder() const { return model->recorder(); }

    void start() { recorder().start(model->store()->recoveryFolderURL()); }

    // Plays `seconds` of voice tick by tick while the clock moves along, so
    // the wave gets its bars; the level swells and falls like speech.
    void speak(double seconds, double level)
    {
        const int ticks = int(std::lround(seconds / 0.05));
        for (int tick = 0; tick < ticks; ++tick) {
            const double swell = 0.55 + 0.45 * std::sin(tick * 0.7) * std::sin(tick * 0.13);
            input.setLevel(decibelsFor(std::clamp(level * swell, 0.02, 1.0)));
            tickOnce();
        }
    }

    // Holds the voice at `level` long enough for the meter to settle on it.
    void hold(double level, double seconds = 1)
    {
        input.setLevel(decibelsFor(level));
        for (int tick = 0; tick < int(std::lround(seconds / 0.05)); ++tick) {
            tickOnce();
        }
    }

    void quiet(double seconds)
    {
        input.setLevel(silence);
        for (int tick = 0; tick < int(std::lround(seconds / 0.05)); ++tick) {
            tickOnce();
        }
    }

    test::ModelFixture fixture;
    FakeAudioInput input;
    std::unique_ptr<AppModel> model;

private:
    void tickOnce()
    {
        fixture.clock->advance(0.05);
        input.deliver(0.05);
        recorder().meterTick();
    }
};

QWidget* centred(QWidget& page, QWidget* view)
{
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(view, 0, Qt::AlignCenter);
    return view;
}

QList<RenderVariant> statesOf(const char* view, const QStringList& states, const RenderOptions& given)
{
    const QString only = given.value(QStringLiteral("state"));
    if (!only.isEmpty() && !states.contains(only)) {
        throw std::invalid_argument(qPrintable(QStringLiteral("--state ") + only));
    }
    QList<RenderVariant> variants;
    for (const QString& state : states) {
        if (!only.isEmpty() && state != only) {
            continue;
        }
        for (const AppStyle style : AppStyles::allCases) {
            for (const ColorScheme scheme : ColorSchemes::allCases) {
                RenderOptions options = given;
                options.insert(QStringLiteral("state"), state);
                // The rings and the wave are drawn as they move, except in
                // the reduce-motion picture.
                options.insert(QStringLiteral("motion"), state == QLatin1String("reduce-motion")
                                                             ? QStringLiteral("reduced")
                                                             : QStringLiteral("full"));
                variants.append({QStringLiteral("%1-%2-%3-%4")
                                     .arg(QLatin1String(view), state, AppStyles::rawValue(style),
                                          ColorSchemes::rawValue(scheme)),
                                 style, scheme, options});
            }
        }
    }
    return variants;
}

const QStringList recordAreaStates = {QStringLiteral("idle"),   QStringLiteral("recording"),
                                      QStringLiteral("paused"), QStringLiteral("minimal"),
                                      QStringLiteral("calm"),   QStringLiteral("reduce-motion")};
const QStringList recordingPanelStates = {QStringLiteral("recording"), QStringLiteral("user-pause"),
                                          QStringLiteral("sleep-pause"), QStringLiteral("long-recording")};
const QStringList hintStates = {QStringLiteral("idle"),    QStringLiteral("recording"),
                                QStringLiteral("paused"),  QStringLiteral("transient"),
                                QStringLiteral("silence"), QStringLiteral("long-silence"),
                                QStringLiteral("sleep"),   QStringLiteral("microphone-lost")};

} // namespace

std::unique_ptr<QWidget> makeRecordAreaSample(const RenderContext& context)
{
    const QString state = context.options.value(QStringLiteral("state"), QStringLiteral("recording"));
    auto page = std::make_unique<HomeSample>(context, QStringList{});
    RecordArea::Inputs inputs{.glimmState = GlimmState::listening, .companion = GlimmCharacter::luna};
    if (state == QLatin1String("idle")) {
        inputs = {.glimmState = GlimmState::idle, .companion = GlimmCharacter::luna, .showsBubble = true};
    } else {
        page->start();
        page->speak(2.4, 0.6);
        page->hold(0.6);
        if (state == QLatin1String("paused")) {
            page->recorder().pause();
            inputs.glimmState = GlimmState::paused;
        } else if (state == QLatin1String("minimal")) {
            inputs.decoration = DecorationLevel::minimal;
        } else if (state == QLatin1String("calm")) {
            inputs.decoration = DecorationLevel::calm;
        }
    }
    centred(*page, new RecordArea(*page->model, inputs));
    return page;
}

std::unique_ptr<QWidget> makeRecordingPanelSample(const RenderContext& context)
{
    const QString state = context.options.value(QStringLiteral("state"), QStringLiteral("recording"));
    const QStringList arguments =
        state == QLatin1String("long-recording")
            ? QStringList{QStringLiteral("--recording-limits"), QStringLiteral("5,7200")}
            : QStringList{};
    auto page = std::make_unique<HomeSample>(context, arguments);
    page->start();
    page->speak(3.2, 0.7);
    page->quiet(0.4);
    page->speak(2.6, 0.5);
    if (state == QLatin1String("user-pause")) {
        page->recorder().pause();
    } else if (state == QLatin1String("sleep-pause")) {
        page->recorder().prepareForSleep();
        page->recorder().didWake();
        page->fixture.clock->advance(75);
    }
    auto* panel = new RecordingPanel(*page->model, [] {});
    panel->setFixedWidth(480);
    auto* column = new QVBoxLayout(page.get());
    // The wave reaches above the panel's slot.
    column->setContentsMargins(0, RecordingPanel::waveOverlap, 0, 0);
    column->addWidget(panel, 0, Qt::AlignHCenter | Qt::AlignTop);
    return page;
}

std::unique_ptr<QWidget> makeHomeHintSample(const RenderContext& context)
{
    const QString state = context.options.value(QStringLiteral("state"), QStringLiteral("idle"));
    auto page = std::make_unique<HomeSample>(context, QStringList{});
    if (state != QLatin1String("idle") && state != QLatin1String("transient")) {
        page->start();
        page->speak(1, 0.6);
    }
    if (state == QLatin1String("paused")) {
        page->recorder().pause();
    } else if (state == QLatin1String("transient")) {
        page->model->setTransientHint(QStringLiteral("Recording discarded, nothing saved"));
    } else if (state == QLatin1String("silence")) {
        page->quiet(4);
    } else if (state == QLatin1String("long-silence")) {
        page->quiet(9);
    } else if (state == QLatin1String("sleep")) {
        page->recorder().prepareForSleep();
        page->recorder().didWake();
    } else if (state == QLatin1String("microphone-lost")) {
        page->input.failRunning();
        test::processEventsUntil([&] { return page->recorder().state() == VoiceRecorder::State::paused; });
    }
    auto* hint = new HomeHint(*page->model);
    hint->setFixedWidth(HomeHint::widest);
    centred(*page, hint);
    return page;
}

QList<RenderVariant> recordAreaVariants(const RenderOptions& given)
{
    return statesOf("record-area", recordAreaStates, given);
}

QList<RenderVariant> recordingPanelVariants(const RenderOptions& given)
{
    return statesOf("recording-panel", recordingPanelStates, given);
}

QList<RenderVariant> homeHintVariants(const RenderOptions& given)
{
    return statesOf("home-hint", hintStates, given);
}

} // namespace jg::render
