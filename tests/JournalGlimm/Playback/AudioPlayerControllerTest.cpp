// The one audio player: loading, playing, seeking and speed on a fake
// engine, and the real libavformat check of a file before it plays.
#include "JournalGlimm/Playback/AudioPlayerController.h"

#include "JournalGlimm/Recording/AudioExport.h"
#include "support/AudioFixtures.h"
#include "support/EntryStoreFixtures.h"
#include "support/FakePlaybackBackend.h"
#include "support/LogRecorder.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace jg {

namespace {

using test::FakePlaybackBackend;
using test::processEventsUntil;

class AudioPlayerControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_first = touch(QStringLiteral("first.m4a"));
        m_second = touch(QStringLiteral("second.m4a"));
        m_junk = touch(QStringLiteral("x.webm"));
        auto backend = std::make_unique<FakePlaybackBackend>();
        // Both handles are taken before the move below, which leaves `backend` null.
        m_engine = backend->state();
        m_backend = backend.get();
        // Every file plays for its own length; the junk one is no audio.
        const QString junk = m_junk;
        m_player = std::make_unique<AudioPlayerController>(
            std::move(backend), [this, junk](const QString& path) -> std::optional<double> {
                // Counted before the file is judged, so refused files count too.
                ++m_probes;
                if (path == junk) {
                    return std::nullopt;
                }
                return path == m_first ? 92.0 : 30.0;
            });
    }

    // The files are empty but do exist, which is enough: their lengths come from the check in
    // SetUp, while a path with no file never gets that far.
    QString touch(const QString& name) const
    {
        return EntryStoreFixtures::writeFile(m_folder.filePath(name), {});
    }

    QTemporaryDir m_folder;
    QString m_first;
    QString m_second;
    QString m_junk;
    int m_probes = 0;
    std::shared_ptr<FakePlaybackBackend::State> m_engine;
    // Owned by the player.
    FakePlaybackBackend* m_backend = nullptr;
    // Declared last and so destroyed first, while the members its length check reaches through
    // `this` still exist.
    std::unique_ptr<AudioPlayerController> m_player;
};

TEST_F(AudioPlayerControllerTest, LoadingTheSameFileAgainLeavesPlaybackUndisturbedAndNothingClearsIt)
{
    m_player->load(m_first);
    EXPECT_TRUE(m_player->isLoaded());
    EXPECT_FALSE(m_player->unplayable());
    EXPECT_DOUBLE_EQ(m_player->duration(), 92);
    m_player->play();
    // Away from the start, so a second load that began again would show as 0 instead of 12.
    m_player->seek(12);
    ASSERT_TRUE(m_player->isPlaying());

    // Made after play(), so it counts only what the second load emits.
    QSignalSpy changes(m_player.get(), &AudioPlayerController::isPlayingChanged);
    m_player->load(m_first);
    EXPECT_TRUE(m_player->isPlaying());
    EXPECT_DOUBLE_EQ(m_player->currentTime(), 12);
    // Still one open and one length check: the second load stopped before either.
    EXPECT_EQ(m_engine->opens, 1);
    EXPECT_EQ(m_probes, 1);
    EXPECT_EQ(changes.count(), 0);

    // Loading no file empties the player, and since nothing was refused it is not unplayable.
    m_player->load(std::nullopt);
    EXPECT_FALSE(m_player->isPlaying());
    EXPECT_FALSE(m_player->isLoaded());
    EXPECT_FALSE(m_player->unplayable());
    EXPECT_DOUBLE_EQ(m_player->duration(), 0);
    EXPECT_DOUBLE_EQ(m_player->currentTime(), 0);
    EXPECT_FALSE(m_engine->openFile.has_value());
}

TEST_F(AudioPlayerControllerTest, SeekingIsClampedToTheFile)
{
    m_player->seek(10);
    EXPECT_DOUBLE_EQ(m_player->currentTime(), 0) << "nothing loaded: nothing moves";

    m_player->load(m_first);
    // NaN is the odd case: it compares false with both bounds, so a plain clamp would hand it on
    // unchanged. It has to end at 0, while infinity ends at the length, 92.
    const struct {
        double to;
        double expected;
    } cases[] = {
        {-5, 0},
        {30.5, 30.5},
        {500, 92},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 92},
    };
    for (const auto& c : cases) {
        m_player->seek(c.to);
        EXPECT_DOUBLE_EQ(m_player->currentTime(), c.expected) << c.to;
        // The engine must get the clamped value too, not just the player's own display.
        EXPECT_DOUBLE_EQ(m_engine->position, c.expected) << c.to;
    }
}

TEST_F(AudioPlayerControllerTest, PlayingAtTheEndStartsAgainFromTheBeginning)
{
    m_player->load(m_first);
    // 91.98 is short of the end, yet near enough to count as the end, so play() goes back to 0
    // rather than play the last 0.02 s.
    m_player->seek(92 - 0.02);
    m_player->play();
    EXPECT_TRUE(m_player->isPlaying());
    EXPECT_DOUBLE_EQ(m_engine->position, 0);

    m_player->pause();
    m_player->seek(40);
    m_player->play();
    EXPECT_DOUBLE_EQ(m_engine->position, 40) << "anywhere else it resumes where it was";
}

TEST_F(AudioPlayerControllerTest, TheEndOfPlaybackShowsTheStartAgain)
{
    m_player->load(m_first);
    m_player->play();
    // Nothing is called on the player here: it has to pick up the new position by itself while
    // events are processed.
    m_engine->position = 10;
    ASSERT_TRUE(processEventsUntil([&] { return m_player->currentTime() == 10; })) << "the position follows";

    // Both are set before events run again, so the player sees an engine that has stopped at the
    // file's full length.
    m_engine->position = 92;
    m_engine->playing = false;
    ASSERT_TRUE(processEventsUntil([&] { return !m_player->isPlaying(); }));
    EXPECT_DOUBLE_EQ(m_player->currentTime(), 0);
    EXPECT_TRUE(m_player->isLoaded());
}

TEST_F(AudioPlayerControllerTest, AnEngineThatCannotPlayLeavesThePlayerPaused)
{
    // Loading does not depend on this: the file stays loaded and only play() comes to nothing.
    m_engine->canPlay = false;
    m_player->load(m_first);
    m_player->play();
    EXPECT_FALSE(m_player->isPlaying());
    EXPECT_TRUE(m_player->isLoaded());

    m_player->unload();
    m_player->pause();
    EXPECT_FALSE(m_player->isPlaying());
    EXPECT_DOUBLE_EQ(m_player->currentTime(), 0) << "pausing with nothing loaded is harmless";
}

TEST_F(AudioPlayerControllerTest, TheSpeedIsAppliedAtOnceAndKeptForTheNextFile)
{
    m_player->load(m_first);
    m_player->play();
    QSignalSpy changes(m_player.get(), &AudioPlayerController::rateChanged);
    m_player->setRate(2.0f);
    EXPECT_FLOAT_EQ(m_engine->rate, 2.0f);
    m_player->setRate(2.0f);
    EXPECT_EQ(changes.count(), 1) << "an equal speed tells no one";

    // Another file stops playback and brings its own length, but the speed stays, in the player
    // and in the engine.
    m_player->load(m_second);
    EXPECT_FALSE(m_player->isPlaying());
    EXPECT_DOUBLE_EQ(m_player->duration(), 30);
    EXPECT_FLOAT_EQ(m_engine->rate, 2.0f);
    EXPECT_FLOAT_EQ(m_player->rate(), 2.0f);
}

TEST_F(AudioPlayerControllerTest, AMissingFileIsEmptyAndAFileThatIsNoAudioIsUnplayableUntilTheNextLoad)
{
    // Never written to the folder. A missing file leaves the player empty, which is not the same
    // as unplayable.
    m_player->load(m_folder.filePath(QStringLiteral("gone.m4a")));
    EXPECT_FALSE(m_player->isLoaded());
    EXPECT_FALSE(m_player->unplayable());
    EXPECT_DOUBLE_EQ(m_player->duration(), 0);
    EXPECT_EQ(m_probes, 0) << "a missing file is not read";

    m_player->load(m_junk);
    EXPECT_FALSE(m_player->isLoaded());
    EXPECT_TRUE(m_player->unplayable());
    // Unloading drops the path but keeps the verdict, which lasts until the next load.
    m_player->unload();
    EXPECT_TRUE(m_player->unplayable());
    EXPECT_FALSE(m_player->loadedURL().has_value());

    m_player->load(m_junk);
    // One check for each load of the junk file; the missing one added none.
    EXPECT_EQ(m_probes, 2) << "after unload the same file is read again";
    m_player->load(m_first);
    EXPECT_FALSE(m_player->unplayable());
    EXPECT_TRUE(m_player->isLoaded());
}

TEST_F(AudioPlayerControllerTest, AnEngineThatGivesUpOnTheFileEndsPlaybackAndLeavesThePlayerUnplayable)
{
    test::LogRecorder log;
    m_player->load(m_first);
    m_player->play();
    m_engine->position = 12;
    ASSERT_TRUE(processEventsUntil([&] { return m_player->currentTime() == 12; }));

    // As GStreamer does, the engine still says it plays after its error.
    m_backend->fail(QStringLiteral("No valid frames decoded before end of stream"));
    // Checked without processing events in between: the player has dealt with the failure by the
    // time fail() returns.
    EXPECT_FALSE(m_player->isPlaying());
    EXPECT_FALSE(m_player->isPolling());
    EXPECT_FALSE(m_player->isLoaded());
    EXPECT_TRUE(m_player->unplayable());
    EXPECT_DOUBLE_EQ(m_player->duration(), 0);
    EXPECT_DOUBLE_EQ(m_player->currentTime(), 0);
    EXPECT_FALSE(m_engine->openFile.has_value()) << "the engine lets the file go";
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("audio not playable")),
              QStringList{QStringLiteral("audio not playable: first.m4a")});

    m_backend->fail(QStringLiteral("late"));
    m_player->play();
    EXPECT_FALSE(m_player->isPlaying());
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("audio not playable")).size(), 1)
        << "a second report changes nothing";

    // The player still remembers the failed path, so this load does nothing, although no file is
    // loaded. unload() forgets the path, and the load after it opens the file afresh.
    m_player->load(m_first);
    EXPECT_TRUE(m_player->unplayable()) << "the same file is not tried again";
    EXPECT_EQ(m_engine->opens, 1);
    m_player->unload();
    m_player->load(m_first);
    EXPECT_TRUE(m_player->isLoaded());
    EXPECT_FALSE(m_player->unplayable());
}

TEST(AudioPlayerControllerProbeTest, TheRealCheckReadsTheLengthOfAudioAndRefusesAnythingElse)
{
    QTemporaryDir folder;
    const QString audio = folder.filePath(QStringLiteral("recording.m4a"));
    AudioFixtures::writeM4A(audio, {.seconds = 1.0});
    // Has content, unlike the fixture's empty files, so the real check must refuse it for what it
    // holds.
    const QString junk =
        EntryStoreFixtures::writeFile(folder.filePath(QStringLiteral("x.webm")), QByteArray(4096, 'j'));

    test::LogRecorder log;
    AudioPlayerController player(std::make_unique<FakePlaybackBackend>(), &AudioExport::duration);
    player.load(audio);
    EXPECT_TRUE(player.isLoaded());
    EXPECT_NEAR(player.duration(), 1.0, 0.1);

    player.load(junk);
    EXPECT_TRUE(player.unplayable());
    EXPECT_FALSE(player.isLoaded());
    // One line for two loads: the good file logged none, and the line gives the file's name
    // without its folder.
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("audio not playable")),
              QStringList{QStringLiteral("audio not playable: x.webm")});
}

} // namespace

} // namespace jg
