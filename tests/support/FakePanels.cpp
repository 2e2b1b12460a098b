/*
 * Puts the three fakes in place of the real hosts and announcer, and clears all three on
 * destruction.
 */
#include "FakePanels.h"

namespace jg::test {

FakePanels::FakePanels()
{
    RecordingHUDHost::install(m_hud);
    ReadyToastHost::install(m_toast);
    Announcer::install(m_announcements);
}

FakePanels::~FakePanels()
{
    RecordingHUDHost::install(nullptr);
    ReadyToastHost::install(nullptr);
    Announcer::install(nullptr);
}

} // namespace jg::test
