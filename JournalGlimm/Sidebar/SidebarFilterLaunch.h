#pragma once

#include <functional>
#include <optional>
#include <QRect>
#include <QString>
#include <QStringList>

class QWidget;

namespace jg {

class ModelClock;
class SidebarState;

// Start-up options of automated runs, read once per process when the
// library has first loaded: "--filter-source typed|text|…" and
// "--filter-origin <origin>" preselect a filter, "--open-filter-menu" clicks
// the filter menu open two seconds later. They are read from the whole
// command line as given, before the application object took its own options.
namespace SidebarFilterLaunch {

// The argument after the first one equal to `name`; none when `name` is
// absent or last.
std::optional<QString> value(const QStringList& arguments, const QString& name);

// Applies the filter options: "--filter-source" selects typed entries for
// exactly "typed" or "text" and voice entries for any other value; without
// it, "--filter-origin" selects the origin whose case name it is, and any
// other value is ignored.
void apply(SidebarState& sidebar, const QStringList& arguments);

// The first call in the process applies the options and, with
// "--open-filter-menu", schedules the click on `clock`, in the window
// `mainWindow` names then (else the active or first visible one), unless
// `sidebar` is gone by then; every later call does nothing.
void applyOnce(SidebarState& sidebar, ModelClock& clock, std::function<QWidget*()> mainWindow,
               const QStringList& arguments);
bool wasApplied();

// The filter menu button's frame in its window's coordinates, as last laid
// out; empty until the button was first shown.
QRect menuFrame();
void setMenuFrame(const QRect& frame);

// Clicks the middle of the menu button in `window` with a press and a release
// posted behind the events already waiting, as a pointer would, and logs the
// point; without a window or a measured button it logs why and clicks nothing.
void clickMenu(QWidget* window);

} // namespace SidebarFilterLaunch

} // namespace jg
