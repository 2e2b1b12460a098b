#pragma once

#include "JournalGlimm/Mascot/CompanionWorkingRow.h"

namespace jg {

// The row of the reflection sheet while the shown week is being written:
// the companion writing (56 × 74) or the spinner, beside "Reading your week
// and writing…".
class ReflectionWriting final : public CompanionWorkingRow {
    Q_OBJECT

public:
    static constexpr Look look{.companionSize = {56, 74}, .spacing = 12, .textSize = 15, .writingDrift = 22,
                               .scale = 0.9};

    explicit ReflectionWriting(AppModel& model, QWidget* parent = nullptr);
};

} // namespace jg
