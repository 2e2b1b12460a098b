#pragma once

#include <memory>
#include <QDateTime>
#include <QTimer>
#include <QWidget>

class QGraphicsOpacityEffect;

namespace jg {

class ModelClock;

// Shows a placeholder breathing between opacity 0.5 and 0.9 every 2.4 s
// while the application waits for text. The phase comes from the wall clock,
// not from when the view appeared, so every shimmer on screen pulses in
// step. Redrawn at most 30 times a second, and only while it shows; paused
// (reduce motion) it holds 0.7 and never redraws.
class Shimmer final : public QWidget {
    Q_OBJECT

public:
    static constexpr double restingOpacity = 0.7;
    static constexpr double amplitude = 0.2;
    static constexpr double periodSeconds = 2.4;
    static constexpr int frameMilliseconds = 34;

    // The opacity at `now`.
    static double opacity(const QDateTime& now, bool paused);

    // Takes `content` as its one child; `clock` gives the time of each frame.
    Shimmer(QWidget* content, std::shared_ptr<ModelClock> clock, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    bool paused() const { return m_paused; }
    void setPaused(bool paused);
    // The opacity drawn now.
    double currentOpacity() const;
    bool isPulsing() const { return m_frames.isActive(); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updatePulse();
    void applyOpacity();

    QWidget* m_content;
    std::shared_ptr<ModelClock> m_clock;
    QGraphicsOpacityEffect* m_effect;
    bool m_paused = false;
    QTimer m_frames;
};

} // namespace jg
