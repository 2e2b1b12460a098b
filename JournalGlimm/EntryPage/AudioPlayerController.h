#pragma once

#include <QObject>

namespace jg {

// Playback of an entry's audio on its page. Made with the model, with
// nothing loaded; playback itself is not here yet.
class AudioPlayerController final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Stops playback and lets the loaded file go, before its library closes.
    void unload() {}
    // Pauses playback, as when a recording starts.
    void pause() {}
};

} // namespace jg
