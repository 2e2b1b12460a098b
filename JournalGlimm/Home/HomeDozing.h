#pragma once

#include "JournalGlimm/Foundation/ModelClock.h"

#include <functional>
#include <memory>
#include <optional>
#include <QObject>

namespace jg {

// Whether the home page's mascot dozes: after 15 s without a sign of the
// user while nothing is recorded. A sign is any pointer movement over the
// page or a change of the recorder's state; noting one costs a time stamp
// and nothing else (no repaint, no timer), so the pointer can move freely.
// One wake on the model's continuous clock, which keeps counting through a
// system sleep, checks the stillness when 15 s may have passed: it dozes
// when the recorder is idle, else counts 15 s again, so a long recording
// never dozes and the count after it starts from its last change of state.
// GUI thread only.
class HomeDozing final : public QObject {
    Q_OBJECT

public:
    static constexpr double stillSeconds = 15;
    // Checks land just after the 15 s, never just before.
    static constexpr double checkMargin = 0.05;

    // `recorderIdle` says whether the recorder is idle now.
    HomeDozing(std::shared_ptr<ModelClock> clock, std::function<bool()> recorderIdle,
               QObject* parent = nullptr);
    ~HomeDozing() override;

    bool drowsy() const { return m_drowsy; }
    // A sign of the user: the count starts again, and a doze ends.
    void noteActivity();

signals:
    void drowsyChanged();

private:
    void setDrowsy(bool drowsy);
    // Schedules the next check unless dozing already.
    void restWhenQuiet();
    void check();
    double stillness() const;

    std::shared_ptr<ModelClock> m_clock;
    std::function<bool()> m_recorderIdle;
    ModelClock::Instant m_last;
    bool m_drowsy = false;
    std::optional<quint64> m_wake;
};

} // namespace jg
