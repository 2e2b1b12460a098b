/*
 * Fills the command targets with callbacks that do nothing, apart from the one that returns a
 * value, which reports the sidebar as shown.
 */
#include "InertCommandTargets.h"

#include <QMenu>

namespace jg::test {

AppCommands::Targets inertCommandTargets()
{
    AppCommands::Targets targets;
    targets.toggleSidebar = [] {
    };
    targets.sidebarShown = [] {
        return true;
    };
    targets.openSettings = [] {
    };
    targets.requestQuit = [] {
    };
    targets.focusSearch = [] {
    };
    targets.addHelpItems = [](QMenu&) {
    };
    return targets;
}

} // namespace jg::test
