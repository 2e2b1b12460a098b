#pragma once

#include "JournalGlimm/Settings/PreferenceEnums.h"
#include "JournalGlimm/Style/ColorScheme.h"

#include <optional>

class QWidget;

namespace jg {

class SystemLook;

// Values a widget passes down to everything inside it, read from the nearest
// ancestor (the widget itself included) that set them. Dialogs and sheets
// inherit from the window they belong to.
namespace StyleEnvironment {

// The visual style in force for a subtree; paper where no ancestor set one.
// The main window writes the active style; the settings page reads it.
void setAppStyle(QWidget* widget, AppStyle style);
AppStyle appStyle(const QWidget* widget);

// A colour scheme forced on a subtree (previews, renders); none clears it.
void setColorScheme(QWidget* widget, std::optional<ColorScheme> scheme);
std::optional<ColorScheme> colorScheme(const QWidget* widget);

// Whether a widget paints dark: the scheme forced on its subtree, else the
// application's effective appearance (the installed SystemLook), else light.
bool isDark(const QWidget* widget);

// Whether animations should stand still: the installed SystemLook's
// reduce-motion state (nothing installed: motion is allowed).
bool reducesMotion();
// The installed look, to connect to its change signals; null when none.
const SystemLook* systemLook();

// The look that widgets without a forced scheme follow; the application
// installs its one SystemLook here at start (nothing: light).
void setSystemLook(const SystemLook* look);

} // namespace StyleEnvironment

} // namespace jg
