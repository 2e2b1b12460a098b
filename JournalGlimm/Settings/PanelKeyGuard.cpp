/*
 * Holds a snapshot of the dialog keys in one settings file and writes it back whenever the file
 * differs. install takes the snapshot, registers the exit handler and starts the timer thread; the
 * thread, the handler and outside callers all go through restore. One mutex covers the snapshot
 * and the file work, a second only the stop signal, so asking the thread to stop does not wait for
 * a running restore, though joining it does.
 */
#include "JournalGlimm/Settings/PanelKeyGuard.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <QSettings>
#include <thread>

namespace jg::PanelKeyGuard {

namespace {

const QString panelGroupPrefix = QStringLiteral("FileDialog/");
constexpr std::chrono::seconds restoreInterval{1};

// Never destroyed: the exit handler and the watchdog use it while static
// objects are being torn down.
struct GuardState {
    // Guards domain and snapshot. An empty domain means that nothing is installed yet. The mutex
    // is not recursive, so code holding it must not call restore or panelValues.
    std::mutex restoreMutex;
    QString domain;
    QVariantMap snapshot;

    std::mutex timerMutex;
    std::condition_variable timerWake;
    bool stopping = false;
    std::thread timer;
};

GuardState& state()
{
    static auto* guard = new GuardState;
    return *guard;
}

QVariantMap panelValuesOf(QSettings& settings)
{
    QVariantMap values;
    const QStringList keys = settings.allKeys();
    for (const QString& key : keys) {
        if (key.startsWith(panelGroupPrefix)) {
            values.insert(key, settings.value(key));
        }
    }
    return values;
}

void runTimer()
{
    GuardState& guard = state();
    // Deadlines advance by a fixed interval, so the time restore takes does not add to the period.
    auto next = std::chrono::steady_clock::now() + restoreInterval;
    for (;;) {
        {
            std::unique_lock lock(guard.timerMutex);
            // True once stopping is set, even if the notification came before the wait; false when
            // the second has passed.
            if (guard.timerWake.wait_until(lock, next, [&] { return guard.stopping; })) {
                return;
            }
        }
        // Runs after timerMutex is released, so stopTimerAndRestore can set the flag meanwhile.
        restore();
        next += restoreInterval;
    }
}

void stopTimerAndRestore()
{
    GuardState& guard = state();
    {
        std::lock_guard lock(guard.timerMutex);
        guard.stopping = true;
    }
    guard.timerWake.notify_all();
    if (guard.timer.joinable()) {
        guard.timer.join();
    }
    // Catches what was written after the thread's last pass.
    restore();
}

} // namespace

QString defaultDomain()
{
    return QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName();
}

void install(const QString& domain)
{
    GuardState& guard = state();
    {
        std::lock_guard lock(guard.restoreMutex);
        if (!guard.domain.isEmpty()) {
            return;
        }
        QSettings settings(domain, QSettings::IniFormat);
        // Taken before domain is set under the same lock, so restore cannot run against an empty
        // snapshot and delete the user's keys.
        guard.snapshot = panelValuesOf(settings);
        guard.domain = domain;
    }
    // Registered after the settings classes were first used, so their
    // statics are still alive when the handler runs.
    std::atexit(stopTimerAndRestore);
    guard.timer = std::thread(runTimer);
}

QVariantMap panelValues()
{
    GuardState& guard = state();
    std::lock_guard lock(guard.restoreMutex);
    if (guard.domain.isEmpty()) {
        return {};
    }
    QSettings settings(guard.domain, QSettings::IniFormat);
    settings.sync();
    return panelValuesOf(settings);
}

void restore()
{
    GuardState& guard = state();
    std::lock_guard lock(guard.restoreMutex);
    if (guard.domain.isEmpty()) {
        return;
    }
    QSettings settings(guard.domain, QSettings::IniFormat);
    // Re-read the file as it is now, with what the dialogs wrote since.
    settings.sync();
    const QVariantMap current = panelValuesOf(settings);
    bool changed = false;
    for (auto it = current.cbegin(); it != current.cend(); ++it) {
        const auto saved = guard.snapshot.constFind(it.key());
        // The key did not exist at install, so it is removed rather than reset.
        if (saved == guard.snapshot.cend()) {
            settings.remove(it.key());
            changed = true;
        } else if (*saved != it.value()) {
            settings.setValue(it.key(), *saved);
            changed = true;
        }
    }
    // The loop above sees only keys still in the file; this one brings back those deleted since
    // the snapshot.
    for (auto it = guard.snapshot.cbegin(); it != guard.snapshot.cend(); ++it) {
        if (!current.contains(it.key())) {
            settings.setValue(it.key(), it.value());
            changed = true;
        }
    }
    // With no difference nothing is written, so an idle pass leaves the file alone.
    if (changed) {
        settings.sync();
    }
}

} // namespace jg::PanelKeyGuard
