#pragma once

#include "JournalGlimm/Style/SymbolLabel.h"

namespace jg {

// A confirmation line of the onboarding steps: the filled check and its text
// in 14 px medium sage ("Signed in as …", "The microphone is ready.").
class OnboardingConfirmation final : public SymbolLabel {
    Q_OBJECT

public:
    static constexpr double textSize = 14;
    static constexpr double symbolSide = 14;
    static constexpr double symbolGap = 5;

    explicit OnboardingConfirmation(const QString& text, QWidget* parent = nullptr);
};

} // namespace jg
