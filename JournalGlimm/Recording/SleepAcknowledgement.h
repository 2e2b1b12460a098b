#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

namespace jg {

class DeadlineThread;

// The answer to one will-sleep announcement. The system may sleep once it is
// acknowledged; the acknowledgement runs at most once, whoever asks first:
// the GUI thread when the recorder has paused, or the deadline. Destroying
// the last reference completes it too, so no announcement is left unanswered.
class SleepAcknowledgement : public std::enable_shared_from_this<SleepAcknowledgement> {
public:
    explicit SleepAcknowledgement(std::function<void()> acknowledge);
    ~SleepAcknowledgement();

    SleepAcknowledgement(const SleepAcknowledgement&) = delete;
    SleepAcknowledgement& operator=(const SleepAcknowledgement&) = delete;

    // Runs the acknowledgement unless it already ran. Any thread.
    void complete();
    // Completes on `thread` once `delay` has passed; the scheduled work keeps
    // this object alive until then.
    void completeAfter(std::chrono::milliseconds delay, DeadlineThread& thread);

    bool isCompleted();

private:
    std::mutex m_mutex;
    std::function<void()> m_acknowledge;
};

} // namespace jg
