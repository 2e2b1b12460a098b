/*
 * Emits changed() only when a value really differs, so setting the same value again sends no
 * signal.
 */
#include "JournalGlimm/EntryPage/EntryPageState.h"

namespace jg {

void EntryPageState::setShowOriginal(bool value)
{
    if (m_showOriginal != value) {
        m_showOriginal = value;
        emit changed();
    }
}

void EntryPageState::setCelebrating(bool value)
{
    if (m_celebrating != value) {
        m_celebrating = value;
        emit changed();
    }
}

} // namespace jg
