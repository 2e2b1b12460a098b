// Plays through the real engine into a real audio server: scripts/with-pulseaudio
// starts a private PulseAudio whose null sink takes what the player plays, and
// these tests read the sink's monitor to hear it.
#include "JournalGlimm/Playback/AudioPlayerSinkBackend.h"

#include "JournalGlimm/EntryPage/AudioPlayerCard.h"
#include "JournalGlimm/Playback/AudioPlayerController.h"
#include "JournalGlimm/Recording/AudioExport.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "support/AudioFixtures.h"
#include "support/AwaitTask.h"
#include "support/DecodedAudio.h"
#include "support/EnglishInterface.h"
#include "support/LogRecorder.h"
#include "support/PrivatePulse.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iostream>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <thread>

namespace jg {

namespace {

using namespace std::chrono_literals;
using test::processEventsUntil;

// Long enough for a loaded machine: every wait below ends as soon as its
// condition holds.
constexpr auto generousDeadline = 60s;

// What the private server's null sink plays, read from its monitor as it
// comes.
class SinkMonitor {
public:
    static constexpr int sampleRate = 48000;
    // A twentieth of a second: 22 periods of the tone.
    static constexpr qsizetype blockSamples = sampleRate / 20;

    SinkMonitor()
    {
        m_parec.start(QStringLiteral("parec"),
                      {QStringLiteral("--raw"), QStringLiteral("--format=float32le"),
                       QStringLiteral("--rate=48000"), QStringLiteral("--channels=1"),
                       QStringLiteral("--latency-msec=10"), QStringLiteral("--device=nullsink.monitor")});
    }
    ~SinkMonitor()
    {
        m_parec.kill();
        m_parec.waitForFinished();
    }

    bool isRunning() { return m_parec.waitForStarted(); }

    // Waits until the server's null sink plays with a short latency. An idle
    // null sink renders two seconds at a time and takes that long to follow
    // the monitor's request for a short one; until then whatever is played
    // reaches the monitor seconds late, whichever player plays it.
    bool settle()
    {
        return processEventsUntil(
            [&] {
                heardTone();
                return sinkLatencyMilliseconds() < 100;
            },
            generousDeadline);
    }

    static double sinkLatencyMilliseconds()
    {
        QProcess pactl;
        pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("sinks")});
        pactl.waitForFinished();
        const QString listing = QString::fromUtf8(pactl.readAllStandardOutput());
        const qsizetype at = listing.indexOf(QStringLiteral("Latency: "));
        return at < 0 ? 1e9 : listing.mid(at + 9).section(QLatin1Char(' '), 0, 0).toDouble() / 1000;
    }

    // Reads what arrived since the last call; true once some stretch of it
    // carried the 440 Hz tone.
    bool heardTone()
    {
        read();
        while (m_checked + blockSamples <= qsizetype(m_samples.size())) {
            const std::vector<float> block(m_samples.begin() + m_checked,
                                           m_samples.begin() + m_checked + blockSamples);
            m_checked += blockSamples;
            m_heard = m_heard || (DecodedAudio::rmsDecibels(block) > -40 &&
                                  DecodedAudio::toneShare(block, sampleRate, 440) > 0.5);
        }
        return m_heard;
    }

    // Everything the monitor delivered so far.
    const std::vector<float>& samples()
    {
        read();
        return m_samples;
    }

private:
    void read()
    {
        m_bytes.append(m_parec.readAllStandardOutput());
        const qsizetype count = m_bytes.size() / qsizetype(sizeof(float));
        const size_t before = m_samples.size();
        m_samples.resize(before + size_t(count));
        std::memcpy(m_samples.data() + before, m_bytes.constData(), size_t(count) * sizeof(float));
        m_bytes.remove(0, count * qsizetype(sizeof(float)));
    }

    QProcess m_parec;
    QByteArray m_bytes;
    std::vector<float> m_samples;
    qsizetype m_checked = 0;
    bool m_heard = false;
};

// Where sound was heard in what the monitor recorded, in steps of 5 ms: a
// step is silent when it holds no sample of the tone's level.
struct HeardSpan {
    static constexpr int stepSamples = SinkMonitor::sampleRate / 200;

    // Seconds from the first sounding sample to the last.
    double seconds = 0;
    // The longest silence between them.
    double longestGap = 0;
    // Silence after the last sounding sample.
    double silenceAfter = 0;

    static HeardSpan of(const std::vector<float>& samples)
    {
        const auto sounds = [](float sample) {
            return std::abs(sample) > 0.05f;
        };
        const auto first = std::find_if(samples.begin(), samples.end(), sounds);
        const auto last = std::find_if(samples.rbegin(), samples.rend(), sounds);
        HeardSpan span;
        if (first == samples.end()) {
            return span;
        }
        const auto end = last.base();
        span.seconds = double(end - first) / SinkMonitor::sampleRate;
        span.silenceAfter = double(samples.end() - end) / SinkMonitor::sampleRate;
        qsizetype quietSteps = 0;
        for (auto step = first; end - step >= stepSamples; step += stepSamples) {
            quietSteps = std::none_of(step, step + stepSamples, sounds) ? quietSteps + 1 : 0;
            span.longestGap =
                std::max(span.longestGap, double(quietSteps * stepSamples) / SinkMonitor::sampleRate);
        }
        return span;
    }
};

// The M4A's audio frames rewritten byte by byte: its header still gives the
// length, so the file passes the player's own check, but nothing in it
// decodes.
void spoilAudioFrames(const QString& path, const std::function<char(qsizetype)>& byteAt)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const qsizetype box = bytes.indexOf("mdat") - 4;
    ASSERT_GE(box, 0);
    const qsizetype size = qFromBigEndian<quint32>(bytes.constData() + box);
    ASSERT_LE(box + size, bytes.size());
    for (qsizetype i = box + 8; i < box + size; ++i) {
        bytes[i] = byteAt(i);
    }
    ASSERT_TRUE(file.seek(0));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

class AudioPlayerSinkBackendTest : public test::EnglishInterfaceTest {
protected:
    void SetUp() override
    {
        if (const std::optional<QString> why = test::privatePulseUnavailable()) {
            GTEST_SKIP() << why->toStdString();
        }
        ASSERT_TRUE(m_folder.isValid());
        m_recording = m_folder.filePath(QStringLiteral("recording.m4a"));
        // Far longer than any wait for it, so it never ends by itself here.
        AudioFixtures::writeM4A(m_recording, {.seconds = 30});
    }

    // Waits until the player is past its first second and the server's sink
    // carries the tone.
    void expectPlaysIntoTheSink(AudioPlayerController& player)
    {
        SinkMonitor sink;
        ASSERT_TRUE(sink.isRunning()) << "parec is part of the test environment";
        player.play();
        ASSERT_TRUE(player.isPlaying());
        EXPECT_TRUE(processEventsUntil([&] { return player.currentTime() > 1.0; }, generousDeadline))
            << "the position stays at " << player.currentTime();
        EXPECT_TRUE(processEventsUntil([&] { return sink.heardTone(); }, generousDeadline))
            << "the server's sink hears the recording";
        EXPECT_TRUE(player.isPlaying());
        EXPECT_TRUE(player.isPolling());
    }

    QTemporaryDir m_folder;
    QString m_recording;
};

TEST_F(AudioPlayerSinkBackendTest, AJustRecordedFilePlaysAtOnceWithAPositionThatOnlyMovesForward)
{
    test::LogRecorder log;
    // The application's player, made before anything records, as the model
    // makes it.
    auto backend = std::make_unique<AudioPlayerSinkBackend>();
    const AudioPlayerSinkBackend& engine = *backend;
    AudioPlayerController player(std::move(backend), &AudioExport::duration);
    VoiceRecorder recorder;
    recorder.start(m_folder.filePath(QStringLiteral("recovery")));
    ASSERT_TRUE(processEventsUntil([&] { return recorder.elapsed() >= 2.5; }, generousDeadline));
    const VoiceRecorder::StoppedRecording stopped = AwaitTask::result(recorder.stop());

    SinkMonitor sink;
    ASSERT_TRUE(sink.isRunning()) << "parec is part of the test environment";
    ASSERT_TRUE(sink.settle()) << "the null sink's latency stays at "
                               << SinkMonitor::sinkLatencyMilliseconds() << " ms";
    QList<double> shown;
    QObject::connect(&player, &AudioPlayerController::currentTimeChanged, &player,
                     [&] { shown.append(player.currentTime()); });

    // As the entry page does for the entry the recording became: loaded when
    // it is shown, played when the user asks at once.
    player.load(stopped.url);
    ASSERT_TRUE(player.isLoaded());
    EXPECT_NEAR(player.duration(), stopped.duration, 0.1);
    QElapsedTimer sincePlay;
    sincePlay.start();
    player.play();
    ASSERT_TRUE(player.isPlaying());
    ASSERT_TRUE(processEventsUntil([&] { return sink.heardTone(); }, generousDeadline))
        << "the server's sink hears the recording";
    const qint64 latency = sincePlay.elapsed();
    RecordProperty("milliseconds_from_play_to_sound", int(latency));
    std::cout << "sound reached the sink " << latency << " ms after Play\n";

    ASSERT_TRUE(processEventsUntil([&] { return !player.isPlaying(); }, generousDeadline));
    EXPECT_DOUBLE_EQ(player.currentTime(), 0) << "a finished recording shows its start again";
    EXPECT_TRUE(processEventsUntil([&] { return engine.stream() == nullptr; }, generousDeadline))
        << "a finished player keeps no stream open, so the sound device can sleep";
    ASSERT_GE(shown.size(), 3);
    shown.removeLast(); // the start shown again after the end
    for (qsizetype i = 1; i < shown.size(); ++i) {
        EXPECT_GE(shown[i], shown[i - 1]) << "position " << i << " of " << shown.size();
    }
    EXPECT_GT(shown.last(), stopped.duration - 0.5) << "it played to the end";
    EXPECT_LE(shown.last(), player.duration() + 0.01);
    EXPECT_FALSE(player.unplayable());
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("audio playback")), QStringList());
}

TEST_F(AudioPlayerSinkBackendTest, PlaysPausesAndResumesWhereItWasAtAnotherSpeed)
{
    test::LogRecorder log;
    auto backend = std::make_unique<AudioPlayerSinkBackend>();
    const AudioPlayerSinkBackend& engine = *backend;
    AudioPlayerController player(std::move(backend), &AudioExport::duration);
    player.load(m_recording);
    ASSERT_TRUE(player.isLoaded());
    EXPECT_NEAR(player.duration(), 30, 0.1);
    EXPECT_EQ(engine.stream(), nullptr) << "no stream is open before Play";

    expectPlaysIntoTheSink(player);
    ASSERT_NE(engine.stream(), nullptr);

    player.pause();
    EXPECT_FALSE(player.isPlaying());
    EXPECT_FALSE(player.isPolling());
    EXPECT_EQ(engine.stream(), nullptr) << "a paused player holds no stream";
    const double paused = player.currentTime();
    EXPECT_GT(paused, 1.0) << "pausing keeps the position";

    player.setRate(2.0f);
    player.play();
    ASSERT_TRUE(player.isPlaying());
    EXPECT_GE(player.currentTime(), paused) << "it goes on from where it was";
    QElapsedTimer wall;
    wall.start();
    ASSERT_TRUE(processEventsUntil([&] { return player.currentTime() >= paused + 1.0; }, generousDeadline));
    EXPECT_LT(double(wall.elapsed()) / 1000, 1.0 / 2 + 5)
        << "at twice the speed (generous on a loaded machine)";
    player.seek(20);
    EXPECT_GE(player.currentTime(), 20);
    EXPECT_TRUE(player.isPlaying());
    ASSERT_TRUE(processEventsUntil([&] { return player.currentTime() > 20.2; }, generousDeadline));
    // A new speed while playing goes on in the same stream, from where it was.
    const AudioSystem::Output* stream = engine.stream();
    const double before = player.currentTime();
    player.setRate(1.5f);
    EXPECT_EQ(engine.stream(), stream);
    EXPECT_GE(player.currentTime(), before);
    ASSERT_TRUE(processEventsUntil([&] { return player.currentTime() > before + 0.5; }, generousDeadline));
    EXPECT_FALSE(player.unplayable());
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("audio playback failed")), QStringList());
}

TEST_F(AudioPlayerSinkBackendTest, AWindowThreadBusyForMoreThanHalfASecondIsNotHeard)
{
    test::LogRecorder log;
    const QString recording = m_folder.filePath(QStringLiteral("short.m4a"));
    AudioFixtures::writeM4A(recording, {.seconds = 3});
    auto backend = std::make_unique<AudioPlayerSinkBackend>();
    const AudioPlayerSinkBackend& engine = *backend;
    AudioPlayerController player(std::move(backend), &AudioExport::duration);
    player.load(recording);
    ASSERT_TRUE(player.isLoaded());

    SinkMonitor sink;
    ASSERT_TRUE(sink.isRunning()) << "parec is part of the test environment";
    ASSERT_TRUE(sink.settle()) << "the null sink's latency stays at "
                               << SinkMonitor::sinkLatencyMilliseconds() << " ms";
    ASSERT_EQ(HeardSpan::of(sink.samples()).seconds, 0) << "the sink is silent before Play";
    player.play();
    ASSERT_TRUE(player.isPlaying());
    ASSERT_TRUE(processEventsUntil([&] { return player.currentTime() > 0.5; }, generousDeadline));
    EXPECT_TRUE(processEventsUntil([&] { return engine.secondsAhead() >= 1.0; }, generousDeadline))
        << "the stream holds " << engine.secondsAhead() << " s ahead of what plays";
    const double ahead = engine.secondsAhead();
    // The window's thread does nothing else, as during a long answer.
    std::this_thread::sleep_for(600ms);
    EXPECT_TRUE(player.isPlaying());
    ASSERT_TRUE(processEventsUntil([&] { return !player.isPlaying() && engine.stream() == nullptr; },
                                   generousDeadline));
    // Until the monitor has delivered the end and some silence after it.
    ASSERT_TRUE(processEventsUntil([&] { return HeardSpan::of(sink.samples()).silenceAfter > 0.3; },
                                   generousDeadline));

    const HeardSpan heard = HeardSpan::of(sink.samples());
    RecordProperty("heard_milliseconds", int(std::lround(heard.seconds * 1000)));
    RecordProperty("longest_gap_milliseconds", int(std::lround(heard.longestGap * 1000)));
    RecordProperty("milliseconds_ahead_before_the_stall", int(std::lround(ahead * 1000)));
    std::cout << ahead << " s ahead of the device before the stall; heard " << heard.seconds << " s of a "
              << player.duration() << " s recording; longest silence within: " << heard.longestGap << " s\n";
    EXPECT_NEAR(heard.seconds, player.duration(), 0.05);
    EXPECT_LT(heard.longestGap, 0.02) << "no gap in what the sink played";
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("audio playback")), QStringList());
}

TEST_F(AudioPlayerSinkBackendTest, AnOutputDeviceThatAppearsAfterTheLoadStillPlaysTheFile)
{
    test::LogRecorder log;
    bool deviceListed = false;
    AudioPlayerController player(std::make_unique<AudioPlayerSinkBackend>([&] { return deviceListed; }),
                                 &AudioExport::duration);
    player.load(m_recording);
    ASSERT_TRUE(player.isLoaded());
    player.play();
    EXPECT_FALSE(player.isPlaying()) << "nothing to play on";
    EXPECT_FALSE(player.isPolling());
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("audio playback: no audio output device")).size(), 1);

    deviceListed = true;
    expectPlaysIntoTheSink(player);
    EXPECT_FALSE(player.unplayable());
}

TEST_F(AudioPlayerSinkBackendTest, AFileTheEngineCannotDecodeEndsPlaybackAndShowsTheNoteOnTheCard)
{
    const struct {
        const char* what;
        std::function<char(qsizetype)> byteAt;
        bool play;
    } cases[] = {
        // The engine finds no frame while it loads the file.
        {"silent frames, found on loading", [](qsizetype) { return char(0); }, false},
        // The engine finds out only while it plays.
        {"noise frames, found while playing", [](qsizetype i) { return char((i * 7919) & 0xFF); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = m_folder.filePath(QStringLiteral("spoilt.m4a"));
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(m_recording, path));
        spoilAudioFrames(path, c.byteAt);
        test::LogRecorder log;
        AudioPlayerController player;
        AudioPlayerCard card(player, true, QStringLiteral("spoilt.m4a"));
        card.resize(480, AudioPlayerCard::controlsHeight);
        card.show();

        player.load(path);
        ASSERT_TRUE(player.isLoaded()) << "its header reads: only the engine can find the fault";
        EXPECT_FALSE(card.showsNote());
        if (c.play) {
            player.play();
            EXPECT_TRUE(player.isPlaying()) << "it starts; the engine gives up later";
        }

        EXPECT_TRUE(processEventsUntil([&] { return card.showsNote(); }, generousDeadline));
        EXPECT_FALSE(player.isPlaying());
        EXPECT_FALSE(player.isPolling());
        EXPECT_FALSE(player.isLoaded());
        EXPECT_TRUE(player.unplayable());
        EXPECT_DOUBLE_EQ(player.duration(), 0);
        EXPECT_EQ(card.accessibleName(), AudioPlayerCard::unplayableMessage(QStringLiteral("spoilt.m4a")));
        EXPECT_TRUE(card.accessibleName().contains(QStringLiteral("(M4A)")));
        EXPECT_FALSE(card.playButton()->isVisible()) << "the note takes the controls' place";
        EXPECT_EQ(log.linesStartingWith(QStringLiteral("audio not playable")),
                  QStringList{QStringLiteral("audio not playable: spoilt.m4a")});
        EXPECT_EQ(log.linesStartingWith(QStringLiteral("audio playback failed")).size(), 1);

        player.play();
        EXPECT_FALSE(player.isPlaying()) << "nothing is left to play";
    }
}

} // namespace

} // namespace jg
