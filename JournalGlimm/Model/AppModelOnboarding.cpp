// What the model knows of onboarding.
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/AppSettings.h"

namespace jg {

bool AppModel::onboardingCoversStylePicker() const
{
    if (m_showingOnboarding) {
        return true;
    }
    // Without a library onboarding cannot run, and nothing should wait on it.
    if (!m_store) {
        return false;
    }
    if (m_launchOptions.showOnboarding) {
        return true;
    }
    if (m_settings.onboardingDone()) {
        return false;
    }
    // A run on another library is a tool's or a test's, not a first launch.
    return !m_launchOptions.libraryOverride.has_value();
}

} // namespace jg
