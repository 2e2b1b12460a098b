#include "JournalGlimm/Onboarding/OnboardingFlow.h"

namespace jg {

OnboardingFlow& OnboardingFlow::shared()
{
    static OnboardingFlow flow;
    return flow;
}

void OnboardingFlow::countStylePickerAppearance()
{
    ++m_stylePickerAppearances;
    emit stylePickerAppearancesChanged();
}

} // namespace jg
