#pragma once

#include "JournalGlimm/Foundation/ModelClock.h"
#include "JournalServices/Account/JournalSettingsService.h"

#include <memory>
#include <mutex>
#include <optional>
#include <QList>

namespace jg {

// The account's journal settings as the self-test mode fakes them: one
// switch held in memory, a record of every call, and a gate that can make
// calls slow, refused as an expired session, or offline. The controller calls
// it from worker threads while the scenario reads and sets it from the GUI
// thread, so every field is guarded.
//
// Calls are counted, and an update's value noted, before the gate: a refused
// call still shows in the counts. The gate, in order: the delay (on the
// given clock, ended at once by a stop request with JournalError::cancelled),
// then an empty token or `expired` (the session-expired error a 401 gives),
// then `offline` (a network error).
class SelfTestJournalSettings final : public JournalSettingsService {
public:
    static constexpr const char* offlineMessage = "Not connected to the internet";

    explicit SelfTestJournalSettings(std::shared_ptr<ModelClock> clock = ModelClock::system());

    JournalSettings fetch(const QString& token, std::stop_token stop) override;
    JournalSettings update(bool weeklyReflections, const QString& token, std::stop_token stop) override;

    bool serverValue() const;
    int gets() const;
    int patches() const;
    QList<bool> patchValues() const;
    // Calls that ended because they were asked to stop during the delay.
    int stopped() const;

    void setOffline(bool on);
    void setExpired(bool on);
    // Seconds every call waits first; none for no wait.
    void setDelay(std::optional<double> seconds);

private:
    void gate(const QString& token, std::stop_token stop);

    std::shared_ptr<ModelClock> m_clock;
    mutable std::mutex m_lock;
    bool m_serverValue = false;
    int m_gets = 0;
    int m_patches = 0;
    QList<bool> m_patchValues;
    int m_stopped = 0;
    bool m_offline = false;
    bool m_expired = false;
    std::optional<double> m_delay;
};

} // namespace jg
