#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <QObject>
#include <QString>
#include <QTimer>
#include <type_traits>

namespace jg {

class AudioPlayerBackend;

// Plays back the recording of one entry at a time: the one player of the
// process, which the model makes and keeps, so at most one recording is
// loaded and playing. Publishes what the entry page's audio card draws:
// whether a file is loaded or could not be opened, playing or not, position,
// length and speed.
//
// load() is synchronous: the file is read with libavformat first (it opens,
// holds an audio stream, has a length), so whether it is playable and how
// long it is are known at once; only then does the playback engine get it.
// An engine that finds out later that it cannot play the file after all
// (it reads but does not decode) ends playback and leaves the player
// unplayable, as that load would have. While playing, the position is read
// every 0.1 s. Every property tells its observers only when its value really
// changed. GUI thread only.
class AudioPlayerController final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(double currentTime READ currentTime NOTIFY currentTimeChanged)
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(bool isLoaded READ isLoaded NOTIFY isLoadedChanged)
    Q_PROPERTY(bool unplayable READ unplayable NOTIFY unplayableChanged)
    Q_PROPERTY(float rate READ rate WRITE setRate NOTIFY rateChanged)

public:
    // The speeds offered to the user, in menu order.
    static constexpr std::array<float, 3> rates{1.0f, 1.5f, 2.0f};
    // How often the position is read while playing.
    static constexpr int tickMilliseconds = 100;

    // Reads a file's length in seconds; none when it holds no audio that
    // can be read.
    using Probe = std::function<std::optional<double>(const QString& path)>;

    // Reads files with libavformat and plays them on the audio server.
    explicit AudioPlayerController(QObject* parent = nullptr);
    // Reads files with `probe` and plays through `backend` (tests and
    // renders give stand-ins).
    AudioPlayerController(std::unique_ptr<AudioPlayerBackend> backend, Probe probe,
                          QObject* parent = nullptr);
    ~AudioPlayerController() override;

    bool isPlaying() const { return m_isPlaying; }
    // Seconds: the position shown to the user.
    double currentTime() const { return m_currentTime; }
    // Seconds of the loaded file; 0 without one.
    double duration() const { return m_duration; }
    bool isLoaded() const { return m_isLoaded; }
    // The last load found the file but could not open it as audio. Kept by
    // unload(), cleared by the next load.
    bool unplayable() const { return m_unplayable; }
    float rate() const { return m_rate; }
    // The path of the last load, also when that load failed; none after
    // unload().
    const std::optional<QString>& loadedURL() const { return m_loadedURL; }
    // The position is being read every tickMilliseconds: only while playing.
    bool isPolling() const { return m_tick.isActive(); }

    // Opens the file at `path` for playback, paused at its start; none, or a
    // file that is not there, leaves the player empty. The path already
    // loaded changes nothing: playback goes on undisturbed.
    void load(const std::optional<QString>& path);
    // Starts or resumes playback; a recording at its end starts again from
    // the beginning. Nothing without a loaded file or when the engine cannot
    // play.
    void play();
    // Keeps the position.
    void pause();
    // Stops and shows the start.
    void stop();
    // Stops and forgets the file (its library is closing, its entry deleted).
    void unload();
    // Moves the position, clamped to the file; nothing without one.
    void seek(double seconds);
    // Changes the speed, at once when playing; kept for the next file.
    void setRate(float rate);

signals:
    void isPlayingChanged();
    void currentTimeChanged();
    void durationChanged();
    void isLoadedChanged();
    void unplayableChanged();
    void rateChanged();

private:
    void tick();
    void empty(bool unplayable);
    void engineFailed();

    // Stores the value; observers hear of it only when it differs.
    template <class T>
    void assign(T& field, std::type_identity_t<T> value, void (AudioPlayerController::*changed)())
    {
        if (field != value) {
            field = value;
            emit(this->*changed)();
        }
    }

    std::unique_ptr<AudioPlayerBackend> m_backend;
    Probe m_probe;
    bool m_isPlaying = false;
    double m_currentTime = 0;
    double m_duration = 0;
    bool m_isLoaded = false;
    bool m_unplayable = false;
    float m_rate = 1.0f;
    QTimer m_tick;
    std::optional<QString> m_loadedURL;
};

} // namespace jg
