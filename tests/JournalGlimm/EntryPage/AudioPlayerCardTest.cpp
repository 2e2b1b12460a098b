// The audio card: which face it shows for each state of the player and the
// entry's file, and that its controls reach the player.
#include "JournalGlimm/EntryPage/AudioPlayerCard.h"

#include "JournalGlimm/Playback/AudioPlayerController.h"
#include "support/EnglishInterface.h"
#include "support/EntryStoreFixtures.h"
#include "support/FakePlaybackBackend.h"

#include <QMenu>
#include <QTemporaryDir>

namespace jg {

namespace {

using test::FakePlaybackBackend;

class AudioPlayerCardTest : public test::EnglishInterfaceTest {
protected:
    // The two recordings are empty files. That is enough, because the player gets its lengths from
    // the function given below and its playback from a fake backend.
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_audio = touch(QStringLiteral("recording.m4a"));
        m_browser = touch(QStringLiteral("recording.webm"));
        auto backend = std::make_unique<FakePlaybackBackend>();
        // Fetched before the backend is moved into the player; afterwards the local pointer is
        // empty. The shared pointer keeps the state reachable from the test.
        m_engine = backend->state();
        const QString browser = m_browser;
        // Stands in for reading a file's length. No value means the file cannot be played, which
        // is the answer for the .webm file. Other paths get m_length, read at the time of the
        // call, so a test can change it before loading.
        m_player = std::make_unique<AudioPlayerController>(
            std::move(backend), [browser, this](const QString& path) -> std::optional<double> {
                if (path == browser) {
                    return std::nullopt;
                }
                return m_length;
            });
    }

    QString touch(const QString& name) const
    {
        return EntryStoreFixtures::writeFile(m_folder.filePath(name), {});
    }

    // The time is read from the label's accessible name, so these checks cover what a screen
    // reader is given.
    QString timeShown(const AudioPlayerCard& card) const { return card.timeLabel()->accessibleName(); }

    QTemporaryDir m_folder;
    QString m_audio;
    QString m_browser;
    // In seconds: 92 is shown as 1:32.
    double m_length = 92;
    std::shared_ptr<FakePlaybackBackend::State> m_engine;
    // Declared last and so destroyed first, while m_length, which its length function reads
    // through the fixture, still exists.
    std::unique_ptr<AudioPlayerController> m_player;
};

TEST_F(AudioPlayerCardTest, EachStateOfTheFileAndThePlayerShowsItsFace)
{
    const QString noAudio = QStringLiteral("No audio for this entry");
    // Each row pairs the entry's side (is the file there) with the player's side (what was loaded)
    // and lists the face expected from the two. Only the loaded file enables the controls and
    // shows a length.
    const struct {
        const char* what;
        bool available;
        std::optional<QString> load;
        bool note;
        bool enabled;
        QString toolTip;
        QString time;
    } cases[] = {
        {"the file is gone", false, std::nullopt, false, false, noAudio, QStringLiteral("0:00 / 0:00")},
        {"the file cannot be played", true, m_browser, true, false, QString(), QStringLiteral("0:00 / 0:00")},
        {"the file is loaded", true, m_audio, false, true, QString(), QStringLiteral("0:00 / 1:32")},
        {"nothing is loaded yet", true, std::nullopt, false, false, QString(), QStringLiteral("0:00 / 0:00")},
    };
    for (const auto& c : cases) {
        // Clears what the row before left in the player. The card is built after the load, so it
        // has to pick up a state that already exists, without a change to tell it.
        m_player->unload();
        m_player->load(c.load);
        // The name ends in .webm in every row, even when the .m4a file is loaded, so the note must
        // follow the player's state and not the extension.
        AudioPlayerCard card(*m_player, c.available, QStringLiteral("recording.webm"));
        EXPECT_EQ(card.showsNote(), c.note) << c.what;
        EXPECT_EQ(card.playButton()->isEnabled(), c.enabled) << c.what;
        EXPECT_EQ(card.slider()->isEnabled(), c.enabled) << c.what;
        EXPECT_EQ(card.speedButton()->isEnabled(), c.enabled) << c.what;
        EXPECT_EQ(card.toolTip(), c.toolTip) << c.what;
        EXPECT_EQ(timeShown(card), c.time) << c.what;
    }
}

TEST_F(AudioPlayerCardTest, TheNoteNamesTheRecordingsFormatWhenItHasAnExtension)
{
    EXPECT_EQ(AudioPlayerCard::unplayableMessage(QStringLiteral("recording.webm")),
              QStringLiteral(
                  "This recording is in a format (WEBM) this computer can't play. Its text is still here."));
    const QString plain =
        QStringLiteral("This recording is in a format this computer can't play. Its text is still here.");
    // A name without an extension and no name at all both leave out the brackets.
    EXPECT_EQ(AudioPlayerCard::unplayableMessage(QStringLiteral("recording")), plain);
    EXPECT_EQ(AudioPlayerCard::unplayableMessage(std::nullopt), plain);

    m_player->load(m_browser);
    AudioPlayerCard card(*m_player, true, QStringLiteral("recording.webm"));
    EXPECT_TRUE(card.accessibleName().contains(QStringLiteral("(WEBM)")));
}

TEST_F(AudioPlayerCardTest, SpeedsAndTimesReadAsTheMenuAndTheLabelShowThem)
{
    EXPECT_EQ(AudioPlayerCard::speedLabel(1.0f), QStringLiteral("1×"));
    EXPECT_EQ(AudioPlayerCard::speedLabel(1.5f), QStringLiteral("1.5×"));
    EXPECT_EQ(AudioPlayerCard::speedLabel(2.0f), QStringLiteral("2×"));
    // 1.25 is not on the menu; it lies halfway between 1 and 1.5 and is shown as the higher one.
    EXPECT_EQ(AudioPlayerCard::speedLabel(1.25f), QStringLiteral("1.5×"));
    EXPECT_EQ(AudioPlayerCard::timeText(7, 92), QStringLiteral("0:07 / 1:32"));
    // 3723 seconds are 1 hour, 2 minutes and 3 seconds. From an hour on the minutes get two
    // digits, while below it they do not, as in 0:07.
    EXPECT_EQ(AudioPlayerCard::timeText(3723, 4500), QStringLiteral("1:02:03 / 1:15:00"));
}

TEST_F(AudioPlayerCardTest, TheControlsPlaySeekAndChangeTheSpeed)
{
    m_player->load(m_audio);
    AudioPlayerCard card(*m_player, true, QStringLiteral("recording.m4a"));

    card.playButton()->click();
    EXPECT_TRUE(m_player->isPlaying());
    // The name tells what the next click will do, so it reads "Pause" while playing.
    EXPECT_EQ(card.playButton()->accessibleName(), QStringLiteral("Pause"));
    card.playButton()->click();
    EXPECT_FALSE(m_player->isPlaying());
    EXPECT_EQ(card.playButton()->accessibleName(), QStringLiteral("Play"));

    // The knob moves playback with it, in whole milliseconds.
    card.slider()->setValue(45'500);
    EXPECT_DOUBLE_EQ(m_player->currentTime(), 45.5);
    // 45.5 seconds are rounded to 0:46 for display, while the player keeps the exact position.
    EXPECT_EQ(timeShown(card), QStringLiteral("0:46 / 1:32"));
    EXPECT_EQ(card.slider()->accessibleDescription(), QStringLiteral("0:46 of 1:32"));

    const QList<QAction*> speeds = card.speedButton()->menu()->actions();
    // Guards the at(1) below, which needs the entry to exist. The middle entry of the three is
    // 1.5×.
    ASSERT_EQ(speeds.size(), 3);
    EXPECT_EQ(speeds.at(1)->text(), QStringLiteral("1.5×"));
    speeds.at(1)->trigger();
    EXPECT_FLOAT_EQ(m_player->rate(), 1.5f);
    EXPECT_EQ(card.speedButton()->text(), QStringLiteral("1.5×"));
}

TEST_F(AudioPlayerCardTest, AFileWithoutLengthStillGivesTheSliderASpan)
{
    // Has to come before load(), which is when the player asks for the length.
    m_length = 0;
    m_player->load(m_audio);
    AudioPlayerCard card(*m_player, true, QStringLiteral("recording.m4a"));
    EXPECT_EQ(card.slider()->maximum(), 100);
    // The slider counts milliseconds, so this asks for 0.1 seconds in a file of length 0, and the
    // player holds the position at 0.
    card.slider()->setValue(100);
    EXPECT_DOUBLE_EQ(m_player->currentTime(), 0) << "the player keeps inside the file";
}

} // namespace

} // namespace jg
