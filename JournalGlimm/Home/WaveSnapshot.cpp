#include "JournalGlimm/Home/WaveSnapshot.h"

#include "JournalGlimm/Recording/VoiceRecorder.h"

#include <algorithm>

namespace jg {

namespace {

// The recorder adds a bar every 0.1 s of active time; a little longer
// covers a late tick without the row jumping back.
constexpr double longestSinceBar = 0.15;

} // namespace

WaveSnapshot WaveSnapshot::of(const VoiceRecorder& recorder, const QDateTime& date, bool still)
{
    static_assert(barsShown == LevelMeter::barsKept);
    const LevelMeter& meter = recorder.meter();
    WaveSnapshot snapshot;
    const auto& history = meter.levelHistory();
    const int head = meter.levelHistoryHead();
    for (int i = 0; i < barsShown; ++i) {
        snapshot.bars[std::size_t(i)] = history[std::size_t((head + i) % barsShown)];
    }
    snapshot.barCount = meter.barCount();
    double active = meter.activeBase();
    if (const std::optional<QDateTime>& runStartedAt = meter.runStartedAt()) {
        active += std::max(0.0, double(runStartedAt->msecsTo(date)) / 1000);
    }
    snapshot.sinceBar = std::clamp(active - meter.lastBarStamp(), 0.0, longestSinceBar);
    snapshot.level = recorder.levelSnapshot(date).level;
    snapshot.time = active;
    snapshot.still = still;
    return snapshot;
}

} // namespace jg
