#pragma once

#include "JournalGlimm/Mascot/CompanionWorkingRow.h"

namespace jg {

// The row shown while a question is being answered: the companion writing
// (48 × 64) or the spinner, beside "Looking through your entries…".
class AskThinking final : public CompanionWorkingRow {
    Q_OBJECT

public:
    static constexpr Look look{.companionSize = {48, 64}, .spacing = 10, .textSize = 14.5, .writingDrift = 18,
                               .scale = 0.8};

    explicit AskThinking(AppModel& model, QWidget* parent = nullptr);

    GlimmView* mascot() const { return companion(); }
};

} // namespace jg
