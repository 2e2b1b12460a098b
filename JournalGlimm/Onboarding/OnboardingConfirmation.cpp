/*
 * Fixes the check symbol, the sage colour, the medium font and the sizes with which SymbolLabel
 * shows the given text, and adds no behaviour.
 */
#include "JournalGlimm/Onboarding/OnboardingConfirmation.h"

#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/Typography.h"

namespace jg {

OnboardingConfirmation::OnboardingConfirmation(const QString& text, QWidget* parent)
    : SymbolLabel(text,
                  {QStringLiteral("checkmark.circle.fill"), &Palette::sage(),
                   Typography::systemFont(textSize, QFont::Medium), symbolSide, symbolGap},
                  parent)
{
}

} // namespace jg
