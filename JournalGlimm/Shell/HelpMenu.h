#pragma once

#include <functional>
#include <QUrl>

class QMenu;

namespace jg {

class AppModel;

// The items of the application's Help menu: the help page (F1), a prepared
// e-mail to support, the diagnostics export and the two legal pages. The
// menu bar makes the Help menu and calls `fill` on it.
namespace HelpMenu {

using URLOpener = std::function<void(const QUrl&)>;

// Adds the items to `menu`, in order. The export item is disabled while an
// export runs or the journal is locked. Links are opened with `open`
// (QDesktopServices::openUrl when empty).
void fill(QMenu& menu, AppModel& model, URLOpener open = {});

} // namespace HelpMenu

} // namespace jg
