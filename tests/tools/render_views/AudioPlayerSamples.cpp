// The audio card of a voice entry in each of its faces: loaded, playing at
// another speed, loaded but empty, without its file, and the note for a
// recording that cannot be played (with and without an extension).
#include "JournalGlimm/EntryPage/AudioPlayerCard.h"
#include "JournalGlimm/Playback/AudioPlayerBackend.h"
#include "JournalGlimm/Playback/AudioPlayerController.h"
#include "RenderedViews.h"

#include <QFile>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace jg::render {

namespace {

// An engine that plays nothing and stays where it is put.
class StillBackend final : public AudioPlayerBackend {
public:
    void open(const QString&) override { m_position = 0; }
    void close() override {}
    bool play() override
    {
        m_playing = true;
        return true;
    }
    void pause() override { m_playing = false; }
    void stop() override
    {
        m_playing = false;
        m_position = 0;
    }
    bool isPlaying() const override { return m_playing; }
    double position() const override { return m_position; }
    void setPosition(double seconds) override { m_position = seconds; }
    void setRate(float) override {}

private:
    bool m_playing = false;
    double m_position = 0;
};

// The page owns the recordings' folder and the players of its cards.
class AudioCardPage final : public QWidget {
public:
    AudioCardPage()
    {
        QVBoxLayout* layout = paperCardColumn(*this);

        const QString recording = file(QStringLiteral("recording.m4a"));
        const QString browser = file(QStringLiteral("recording.webm"));
        const QString bare = file(QStringLiteral("recording"));
        auto* paused = player([](const QString&) { return std::optional(92.0); });
        paused->load(recording);
        paused->seek(7);
        auto* playing = player([](const QString&) { return std::optional(4500.0); });
        playing->load(recording);
        playing->setRate(1.5);
        playing->seek(3723);
        playing->play();
        auto* empty = player([](const QString&) { return std::optional(92.0); });
        auto* unplayable = player([](const QString&) { return std::optional<double>(); });
        unplayable->load(browser);
        auto* unplayableBare = player([](const QString&) { return std::optional<double>(); });
        unplayableBare->load(bare);

        layout->addWidget(new AudioPlayerCard(*paused, true, QStringLiteral("recording.m4a")));
        layout->addWidget(new AudioPlayerCard(*playing, true, QStringLiteral("recording.m4a")));
        layout->addWidget(new AudioPlayerCard(*empty, true, QStringLiteral("recording.m4a")));
        layout->addWidget(new AudioPlayerCard(*empty, false, QStringLiteral("recording.m4a")));
        layout->addWidget(new AudioPlayerCard(*unplayable, true, QStringLiteral("recording.webm")));
        layout->addWidget(new AudioPlayerCard(*unplayableBare, true, QStringLiteral("recording")));
    }

private:
    QString file(const QString& name)
    {
        const QString path = m_folder.filePath(name);
        QFile touched(path);
        touched.open(QIODevice::WriteOnly);
        return path;
    }

    AudioPlayerController* player(AudioPlayerController::Probe probe)
    {
        return new AudioPlayerController(std::make_unique<StillBackend>(), std::move(probe), this);
    }

    QTemporaryDir m_folder;
};

} // namespace

std::unique_ptr<QWidget> makeAudioPlayerCardSample(const RenderContext&)
{
    return std::make_unique<AudioCardPage>();
}

} // namespace jg::render
