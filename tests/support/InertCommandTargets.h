#pragma once

#include "JournalGlimm/Shell/AppCommands.h"

namespace jg::test {

// Targets for the application's commands that do nothing: the menu bar is
// built as in the application, for a window shown on its own.
AppCommands::Targets inertCommandTargets();

} // namespace jg::test
