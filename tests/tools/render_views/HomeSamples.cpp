// The home page and its recording surfaces on a real model whose recorder
// plays a fake input at set levels, on a clock that stands still: the whole
// page, its notices, the record area, the recording panel and each hint, in
// the states a person checks.
#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Home/HomeContext.h"
#include "JournalGlimm/Home/HomeDayHeader.h"
#include "JournalGlimm/Home/HomeHint.h"
#include "JournalGlimm/Home/HomeNoticeCard.h"
#include "JournalGlimm/Home/HomeNotices.h"
#include "JournalGlimm/Home/HomeView.h"
#include "JournalGlimm/Home/RecordArea.h"
#include "JournalGlimm/Home/RecordingPanel.h"
#include "JournalGlimm/Recording/RecoveryService.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "RenderedViews.h"
#include "support/FakeAudioSource.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"
#include "support/SidebarJournal.h"

#include <cmath>
#include <limits>
#include <QVBoxLayout>
#include <stdexcept>

namespace jg::render {

namespace {

// Builds the home page and its parts in named states, most of them on a HomeSample that owns a
// model, a fake microphone and a clock moved by hand. A maker first prepares library and settings,
// then lets the model load, then plays sound or pauses the recorder, and mostly creates the view
// last so that it starts out in the finished state. Sound, time and meter advance together in
// ticks of 0.05 seconds, so a picture does not depend on how fast the machine runs. Two further
// functions change a finished view, to picture the step from one state to the next.
constexpr double silence = -std::numeric_limits<double>::infinity();

// The tone level (dB) that the meter reads as `level`: the inverse of its
// mapping ((dB + 45) / 35) ^ 1.5.
double decibelsFor(double level)
{
    // A level of 0.6 gives 35 * 0.711 - 45, about -20.1 dB, and the meter's mapping turns that
    // back into 0.6. Level 0 gives -45 and level 1 gives -10. Negative levels have no real result
    // here, so callers keep to 0 and above.
    return 35 * std::pow(level, 2.0 / 3.0) - 45;
}

// A page that owns the model its views are drawn from.
class HomeSample : public QWidget {
public:
    // `prepare` sets up the library and the settings before the model is made.
    HomeSample(const RenderContext& context, const QStringList& arguments,
               const std::function<void(test::ModelFixture&)>& prepare = {})
    {
        fixture.clock = std::make_shared<test::FakeClock>(context.now);
        const std::shared_ptr<test::FakeClock> clock = fixture.clock;
        // The recorder reads the same clock as the model. With the meter loop off, the meter moves
        // only when tickOnce asks it to, so no timer adds bars to the wave between the ticks.
        fixture.recorder = {.audioSource = input.factory(),
                            .clock = [clock] { return clock->now(); },
                            .runsMeterLoop = false};
        // Runs after clock and recorder are in place and before the model exists, so the model
        // loads whatever it writes. An empty function is skipped.
        if (prepare) {
            prepare(fixture);
        }
        model = fixture.make(arguments);
        test::ModelFixture::waitUntilLoaded(*model);
    }

    // A recording still running is discarded before the model goes. The recovery notices are
    // shared by the whole process, so they are cleared here, or the next sample would show them
    // too.
    ~HomeSample() override
    {
        if (model->recorder().isActive()) {
            model->recorder().discard();
        }
        RecoveryNotices::shared().clear();
    }

    VoiceRecorder& recorder() const { return model->recorder(); }

    void start() { recorder().start(model->store()->recoveryFolderURL()); }

    // Plays `seconds` of voice tick by tick while the clock moves along, so
    // the wave gets its bars; the level swells and falls like speech.
    void speak(double seconds, double level)
    {
        // Rounded, not cut off, since 0.05 has no exact binary form and a quotient just under a
        // whole number would lose a tick. 2.4 seconds make 48 ticks.
        const int ticks = int(std::lround(seconds / 0.05));
        for (int tick = 0; tick < ticks; ++tick) {
            // Moves between 0.1 and 1, starting at 0.55. It depends on the tick number alone, so
            // equal calls play the same voice each time. With a level of 0.6 the voice stays
            // between 0.06 and 0.6.
            const double swell = 0.55 + 0.45 * std::sin(tick * 0.7) * std::sin(tick * 0.13);
            // The lower bound keeps a faint voice above zero. It comes into play only for levels
            // under 0.2, as the swell does not fall below 0.1.
            input.setLevel(decibelsFor(std::clamp(level * swell, 0.02, 1.0)));
            tickOnce();
        }
    }

    // Holds the voice at `level` long enough for the meter to settle on it.
    void hold(double level, double seconds = 1)
    {
        // Unlike speak, this sets one level for the whole stretch, so the meter has a steady value
        // to come to rest on. The default second makes 20 ticks.
        input.setLevel(decibelsFor(level));
        for (int tick = 0; tick < int(std::lround(seconds / 0.05)); ++tick) {
            tickOnce();
        }
    }

    void quiet(double seconds)
    {
        // Minus infinity lies below any level decibelsFor gives for a voice. It stays set after
        // the call, until speak or hold sets another.
        input.setLevel(silence);
        for (int tick = 0; tick < int(std::lround(seconds / 0.05)); ++tick) {
            tickOnce();
        }
    }

    // Declared first and so destroyed last: the model goes before the input its recorder plays and
    // the fixture it was made from.
    test::ModelFixture fixture;
    FakeAudioInput input;
    std::unique_ptr<AppModel> model;

private:
    void tickOnce()
    {
        // The order matters: the clock moves, the sound for that stretch arrives, and only then
        // does the meter read it. Clock and sound take the same step, so the time recorded and the
        // time passed agree.
        fixture.clock->advance(0.05);
        input.deliver(0.05);
        recorder().meterTick();
    }
};

// Gives the page its layout, so it can be called only once per page. Adding the view makes it the
// page's child, and it is returned so that the caller can go on setting it up.
QWidget* centred(QWidget& page, QWidget* view)
{
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(view, 0, Qt::AlignCenter);
    return view;
}

QList<RenderVariant> statesOf(const char* view, const QStringList& states, const RenderOptions& given)
{
    // This has to come first, because the loop reads the state option that it puts into each
    // variant.
    QList<RenderVariant> variants = variantsPerState(QLatin1String(view), states, given);
    for (RenderVariant& variant : variants) {
        // The rings and the wave are drawn as they move, except in the
        // reduce-motion picture.
        variant.options.insert(QStringLiteral("motion"), variant.options.value(QStringLiteral("state")) ==
                                                                 QLatin1String("reduce-motion")
                                                             ? QStringLiteral("reduced")
                                                             : QStringLiteral("full"));
    }
    return variants;
}

// Keys of the user's own, so no account notice shows.
void withOwnKeys(test::ModelFixture& fixture)
{
    // Both keys and the switch are needed: makeHomeNoticesSample turns the switch on with a key
    // left out to get the notices about missing keys.
    fixture.keychain->setSecret(QStringLiteral("sample-speech-key"), SecretKey::elevenLabsAPIKey);
    fixture.keychain->setSecret(QStringLiteral("sample-chat-key"), SecretKey::deepSeekAPIKey);
    fixture.settings->setUseOwnKeys(true);
}

// Five entries today (the newest still being transcribed), two earlier this
// week and one written on this day two years ago.
void writeDay(test::ModelFixture& fixture, const QDateTime& now)
{
    using test::SidebarJournal::day;
    using test::SidebarJournal::hour;
    using test::SidebarJournal::minute;
    // Each time is counted back from the clock. The first five entries reach back five hours, so
    // they share its day only when it stands past five in the morning. 731 days make two years
    // with one leap day between, as from 2025-03-14 back to 2023-03-14.
    const QList<test::SidebarJournal::Spec> specs = {
        {.secondsBefore = 5 * minute,
         .title = QString(),
         .stage = PipelineStage::transcribing,
         .text = QString()},
        {.secondsBefore = 40 * minute, .title = QStringLiteral("Coffee with Rina before the market")},
        {.secondsBefore = 2 * hour,
         .title = QStringLiteral("Notes on the new garden bed"),
         .source = EntrySource::text},
        {.secondsBefore = 3 * hour, .title = QStringLiteral("A slow start")},
        {.secondsBefore = 5 * hour, .title = QStringLiteral("Dreams about the old house")},
        {.secondsBefore = day + 2 * hour, .title = QStringLiteral("Long walk by the river"), .duration = 240},
        {.secondsBefore = 731 * day, .title = QStringLiteral("First day at the studio")},
    };
    // Written straight into the library folder, so this must happen before the model is made and
    // loads it.
    test::SidebarJournal::write(fixture.library, test::SidebarJournal::entries(specs, now));
}

const QStringList homeStates = {
    QStringLiteral("welcome-bubble"), QStringLiteral("welcome-text"), QStringLiteral("day"),
    QStringLiteral("recording"),      QStringLiteral("minimal"),      QStringLiteral("resting"),
    QStringLiteral("notice")};
const QStringList homeNoticeStates = {QStringLiteral("draft-and-failures"), QStringLiteral("sign-in"),
                                      QStringLiteral("elevenlabs-key"), QStringLiteral("deepseek-key")};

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
    // The inputs for a running recording. The states below change only the field they differ in,
    // and "reduce-motion" changes none: it looks like "recording" apart from the motion option set
    // in statesOf.
    RecordArea::Inputs inputs{.glimmState = GlimmState::listening, .companion = GlimmCharacter::luna};
    if (state == QLatin1String("idle")) {
        // Replaces the inputs as a whole. This is the one state in which the recorder is not
        // started.
        inputs = {.glimmState = GlimmState::idle, .companion = GlimmCharacter::luna, .showsBubble = true};
    } else {
        page->start();
        page->speak(2.4, 0.6);
        // The voice before this gives the wave its bars but ends wherever its swell happens to be.
        // Holding it lets the meter settle, so the rings are drawn for a known level.
        page->hold(0.6);
        if (state == QLatin1String("paused")) {
            // Two things have to change together: the recorder itself, and the state handed to the
            // record area, which is not taken from the recorder here.
            page->recorder().pause();
            inputs.glimmState = GlimmState::paused;
        } else if (state == QLatin1String("minimal")) {
            inputs.decoration = DecorationLevel::minimal;
        } else if (state == QLatin1String("calm")) {
            inputs.decoration = DecorationLevel::calm;
        }
    }
    centred(*page, HomeView::makeRecordArea(page->model->homeContext(), inputs));
    return page;
}

std::unique_ptr<QWidget> makeRecordingPanelSample(const RenderContext& context)
{
    const QString state = context.options.value(QStringLiteral("state"), QStringLiteral("recording"));
    // The limits are start arguments of the model, so they must be settled before the page is made
    // and cannot be set on a running recorder.
    const QStringList arguments =
        state == QLatin1String("long-recording")
            ? QStringList{QStringLiteral("--recording-limits"), QStringLiteral("5,7200")}
            : QStringList{};
    auto page = std::make_unique<HomeSample>(context, arguments);
    page->start();
    // Voice, a short gap and a quieter voice: 64, 8 and 52 ticks, 6.2 seconds in all. The gap
    // shows as a dip in the wave.
    page->speak(3.2, 0.7);
    page->quiet(0.4);
    page->speak(2.6, 0.5);
    if (state == QLatin1String("user-pause")) {
        page->recorder().pause();
    } else if (state == QLatin1String("sleep-pause")) {
        // Sleep and wake come as a pair, in this order. The clock then moves on by 75 seconds
        // without any sound, so that time passes in the pause and adds nothing to the recording.
        page->recorder().prepareForSleep();
        page->recorder().didWake();
        page->fixture.clock->advance(75);
    }
    const HomeContext home = page->model->homeContext();
    // The panel is built only now, so it opens on the recorder's final state. The empty function
    // fills a callback the picture has no use for.
    auto* panel =
        new RecordingPanel(home.recording, home.clock, home.recordingActions, new HomeHint(home), [] {});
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
    // These two states show their hint without a recording. The others hear a second of voice
    // first, so a silence that follows comes after speech and not at the very start.
    if (state != QLatin1String("idle") && state != QLatin1String("transient")) {
        page->start();
        page->speak(1, 0.6);
    }
    if (state == QLatin1String("paused")) {
        page->recorder().pause();
    } else if (state == QLatin1String("transient")) {
        page->model->setTransientHint(QStringLiteral("Recording discarded, nothing saved"));
    } else if (state == QLatin1String("silence")) {
        // 4 seconds of silence against 9 in the next branch is all that separates the two silence
        // hints.
        page->quiet(4);
    } else if (state == QLatin1String("long-silence")) {
        page->quiet(9);
    } else if (state == QLatin1String("sleep")) {
        page->recorder().prepareForSleep();
        page->recorder().didWake();
    } else if (state == QLatin1String("microphone-lost")) {
        page->input.failRunning();
        // The lost input reaches the recorder through the event loop, not within the call above.
        // Without this wait the hint would be made while the recorder still counts as running.
        test::processEventsUntil([&] { return page->recorder().state() == VoiceRecorder::State::paused; });
    }
    auto* hint = new HomeHint(page->model->homeContext());
    hint->setFixedWidth(HomeHint::widest);
    centred(*page, hint);
    return page;
}

std::unique_ptr<QWidget> makeHomeSample(const RenderContext& context)
{
    const QString state = context.options.value(QStringLiteral("state"), QStringLiteral("day"));
    // The remaining states, both welcomes and the notice, start with an empty library.
    const bool withEntries = state == QLatin1String("day") || state == QLatin1String("minimal") ||
                             state == QLatin1String("recording") || state == QLatin1String("resting");
    // The function runs inside the HomeSample constructor, so the locals it holds by reference are
    // still alive when it is called.
    auto page = std::make_unique<HomeSample>(context, QStringList{}, [&](test::ModelFixture& fixture) {
        // Without keys of the user's own the account notice appears, which is the point of this
        // state and would spoil the others.
        if (state != QLatin1String("notice")) {
            withOwnKeys(fixture);
        }
        if (withEntries) {
            writeDay(fixture, context.now);
        }
        if (state == QLatin1String("welcome-text")) {
            fixture.settings->setStoredCompanionHidden(true);
        } else if (state == QLatin1String("minimal")) {
            fixture.settings->setDecoration(DecorationLevel::minimal);
        }
    });
    if (state == QLatin1String("recording")) {
        page->start();
        page->speak(3.2, 0.7);
        page->quiet(0.3);
        page->speak(2.2, 0.5);
    }
    auto* home = new HomeView(page->model->homeContext());
    if (state == QLatin1String("resting")) {
        // Still for longer than the doze takes.
        page->fixture.clock->advance(16);
        home->refresh();
    }
    centred(*page, home)->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return page;
}

std::unique_ptr<QWidget> makeHomeNoticesSample(const RenderContext& context)
{
    const QString state =
        context.options.value(QStringLiteral("state"), QStringLiteral("draft-and-failures"));
    auto page = std::make_unique<HomeSample>(context, QStringList{}, [&](test::ModelFixture& fixture) {
        // "sign-in" matches neither branch and keeps the fixture's settings. The two key states
        // turn on the user's own keys: "elevenlabs-key" stores none, while "deepseek-key" stores
        // the speech key so that only the chat key is missing.
        if (state == QLatin1String("draft-and-failures")) {
            withOwnKeys(fixture);
            // A folder that has gone: the library does not open.
            fixture.settings->setLibraryPath(fixture.folder(QStringLiteral("gone")) +
                                             QStringLiteral("/Journal"));
        } else if (state != QLatin1String("sign-in")) {
            fixture.settings->setUseOwnKeys(true);
            if (state == QLatin1String("deepseek-key")) {
                fixture.keychain->setSecret(QStringLiteral("sample-speech-key"), SecretKey::elevenLabsAPIKey);
            }
        }
    });
    AppModel& model = *page->model;
    if (state == QLatin1String("draft-and-failures")) {
        // These notices are set on the model directly, with no recorder involved, so that all of
        // them stand on the page together.
        model.setLeftoverDraftSavedAt(context.now.addDays(-1));
        model.setRecordingNotice(
            QStringLiteral("The recording reached 2 hours, so it was stopped and saved."));
        model.setMicDenied(true);
        model.setRecordingError(QStringLiteral("The recording could not be saved: the disk is full."));
        RecoveryService::Report::Unrecoverable lost;
        lost.id = QStringLiteral("2024-05-13_221500_abcde");
        lost.folder = page->fixture.folder(QStringLiteral("unrecoverable"));
        // The second lost recording shares the folder and differs by ID, so the notice has more
        // than one to report.
        RecoveryService::Report::Unrecoverable second = lost;
        second.id = QStringLiteral("2024-05-13_230000_fghjk");
        // This list belongs to the process and not to the model. The HomeSample destructor empties
        // it again.
        RecoveryNotices::shared().add({lost, second});
    }
    auto* notices = new HomeNotices(model.homeContext());
    notices->setFixedWidth(HomeNoticeCard::widest + 40);
    auto* column = new QVBoxLayout(page.get());
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(notices, 0, Qt::AlignHCenter | Qt::AlignTop);
    return page;
}

void startRecordingOnHome(QWidget& view, const RenderContext&)
{
    // The cast is unchecked and the page must hold a HomeView, so this may be given only a widget
    // made by makeHomeSample.
    auto& page = static_cast<HomeSample&>(view);
    page.start();
    page.speak(1.2, 0.6);
    // The view was built before the recording began, so it is told to read the recorder again.
    page.findChild<HomeView*>()->refresh();
}

std::unique_ptr<QWidget> makeDayStarSample(const RenderContext& context)
{
    auto page = std::make_unique<QWidget>();
    // The header needs no model, so a plain widget is enough. The fixed UTC zone gives the same
    // day on every machine.
    centred(*page, new HomeDayHeader({context.now, false, true}, QTimeZone::utc()));
    return page;
}

void saveFirstEntryOfTheDay(QWidget& view, const RenderContext& context)
{
    // Only the second value differs from the one the header was made with. Date and third value
    // stay the same, so the picture shows that one change.
    view.findChild<HomeDayHeader*>()->setInputs({context.now, true, true});
}

QList<RenderVariant> homeVariants(const RenderOptions& given)
{
    return statesOf("home", homeStates, given);
}

QList<RenderVariant> homeNoticesVariants(const RenderOptions& given)
{
    return statesOf("home-notices", homeNoticeStates, given);
}

QList<RenderVariant> recordAreaVariants(const RenderOptions& given)
{
    // The one list here with a "reduce-motion" state, so every variant of the other views is drawn
    // with full motion.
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
