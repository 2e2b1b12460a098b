/*
 * Holds the section's open flag and two request counters, signalling after each change; listeners
 * compare counters, so a repeated request still registers.
 */
#include "JournalGlimm/SettingsWindow/AdvancedSettingsState.h"

namespace jg {

void AdvancedSettingsState::setExpanded(bool expanded)
{
    if (m_expanded == expanded) {
        return;
    }
    m_expanded = expanded;
    emit expandedChanged();
}

void AdvancedSettingsState::reveal()
{
    setExpanded(true);
    ++m_scrollToken;
    emit scrollTokenChanged();
}

void AdvancedSettingsState::revealOnItsTab()
{
    ++m_tabToken;
    emit tabTokenChanged();
    reveal();
}

} // namespace jg
