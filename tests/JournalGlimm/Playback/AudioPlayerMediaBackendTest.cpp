// Plays through the real engine into a real audio server: scripts/with-pulseaudio
// starts a private PulseAudio whose null sink takes what the player plays, and
// these tests read the sink's monitor to hear it.
#include "JournalGlimm/Playback/AudioPlayerMediaBackend.h"

#include "JournalGlimm/EntryPage/AudioPlayerCard.h"
#include "JournalGlimm/Playback/AudioPlayerController.h"
#include "JournalGlimm/Recording/AudioExport.h"
#include "support/AudioFixtures.h"
#include "support/DecodedAudio.h"
#include "support/EnglishInterface.h"
#include "support/LogRecorder.h"
#include "support/PrivatePulse.h"

#include <cstring>
#include <functional>
#include <QFile>
#include <QMediaPlayer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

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
    // A fifth of a second: 88 periods of the tone.
    static constexpr qsizetype blockSamples = sampleRate / 5;

    SinkMonitor()
    {
        m_parec.start(QStringLiteral("parec"),
                      {QStringLiteral("--raw"), QStringLiteral("--format=float32le"),
                       QStringLiteral("--rate=48000"), QStringLiteral("--channels=1"),
                       QStringLiteral("--device=nullsink.monitor")});
    }
    ~SinkMonitor()
    {
        m_parec.kill();
        m_parec.waitForFinished();
    }

    bool isRunning() { return m_parec.waitForStarted(); }

    // Reads what arrived since the last call; true once some stretch of it
    // carried the 440 Hz tone.
    bool heardTone()
    {
        m_bytes.append(m_parec.readAllStandardOutput());
        const qsizetype blockBytes = blockSamples * qsizetype(sizeof(float));
        while (m_bytes.size() >= blockBytes) {
            std::vector<float> block(static_cast<size_t>(blockSamples));
            std::memcpy(block.data(), m_bytes.constData(), size_t(blockBytes));
            m_bytes.remove(0, blockBytes);
            m_heard = m_heard || (DecodedAudio::rmsDecibels(block) > -40 &&
                                  DecodedAudio::toneShare(block, sampleRate, 440) > 0.5);
        }
        return m_heard;
    }

private:
    QProcess m_parec;
    QByteArray m_bytes;
    bool m_heard = false;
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

class AudioPlayerMediaBackendTest : public test::EnglishInterfaceTest {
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

TEST_F(AudioPlayerMediaBackendTest, PlaysARecordingIntoTheServersSinkAsTheApplicationMakesThePlayer)
{
    test::LogRecorder log;
    // What the application model's player is made of: the system's engine
    // and devices, and the libavformat check.
    auto backend = std::make_unique<AudioPlayerMediaBackend>();
    const AudioPlayerMediaBackend& engine = *backend;
    AudioPlayerController player(std::move(backend), &AudioExport::duration);
    player.load(m_recording);
    ASSERT_TRUE(player.isLoaded());
    EXPECT_NEAR(player.duration(), 30, 0.1);

    // As on the entry page: the file is opened when the page appears, and
    // played once the user asks, after the engine has read it.
    const auto* media = engine.findChild<const QMediaPlayer*>();
    ASSERT_NE(media, nullptr);
    EXPECT_NE(media->audioOutput(), nullptr) << "the engine has its output before its file";
    ASSERT_TRUE(processEventsUntil(
        [&] {
            return media->mediaStatus() == QMediaPlayer::LoadedMedia ||
                   media->mediaStatus() == QMediaPlayer::InvalidMedia || player.unplayable();
        },
        generousDeadline));
    ASSERT_TRUE(player.isLoaded()) << "the engine took the file";

    expectPlaysIntoTheSink(player);

    player.pause();
    EXPECT_FALSE(player.isPlaying());
    EXPECT_FALSE(player.isPolling());
    EXPECT_GT(player.currentTime(), 1.0) << "pausing keeps the position";
    EXPECT_FALSE(player.unplayable());
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("audio playback failed")), QStringList());
}

TEST_F(AudioPlayerMediaBackendTest, AnOutputDeviceThatAppearsAfterTheLoadStillPlaysTheFile)
{
    test::LogRecorder log;
    bool deviceListed = false;
    auto backend = std::make_unique<AudioPlayerMediaBackend>([&] { return deviceListed; });
    const AudioPlayerMediaBackend& engine = *backend;
    AudioPlayerController player(std::move(backend), &AudioExport::duration);
    player.load(m_recording);
    ASSERT_TRUE(player.isLoaded());
    const auto* media = engine.findChild<const QMediaPlayer*>();
    ASSERT_NE(media, nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return media->mediaStatus() != QMediaPlayer::LoadingMedia; },
                                   generousDeadline));
    EXPECT_EQ(media->mediaStatus(), QMediaPlayer::NoMedia) << "the engine has not been given the file";
    player.play();
    EXPECT_FALSE(player.isPlaying()) << "nothing to play on";
    EXPECT_FALSE(player.isPolling());
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("audio playback: no audio output device")).size(), 1);

    // The file waited for an output: handed to the engine without one, it
    // would have failed for good.
    deviceListed = true;
    expectPlaysIntoTheSink(player);
    EXPECT_FALSE(player.unplayable());
}

TEST_F(AudioPlayerMediaBackendTest, AFileTheEngineCannotDecodeEndsPlaybackAndShowsTheNoteOnTheCard)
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
