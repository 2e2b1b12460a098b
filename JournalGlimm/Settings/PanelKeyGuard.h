#pragma once

#include <QString>
#include <QVariantMap>

namespace jg {

// Keeps the file dialogs' remembered state of the user's real settings as it
// was when an isolated run started. Qt's file dialogs remember their last
// folder, history and view in the "FileDialog" group of Qt's shared settings
// ("QtProject.conf" in the XDG config folder), outside the preferences that
// isolation redirects; without the guard a test run would leave its folders
// there for the user's next dialog. Keys outside that group are never read
// or written.
//
// Installed once, only when isolation succeeded. It puts changed, added or
// removed dialog keys back every second, from a background thread, and once
// more at normal exit (after stopping that thread, so nothing touches the
// settings while the process tears down).
namespace PanelKeyGuard {

// The settings file that Qt's file dialogs write.
QString defaultDomain();

// Snapshots the dialog keys of the settings file `domain` and starts guarding
// them. A second call does nothing.
void install(const QString& domain);

// Puts the dialog keys back to the snapshot; nothing before `install`.
// Serialised: safe from the timer, the watchdog and the exit handler at once.
void restore();

// The dialog keys of the guarded file and their values.
QVariantMap panelValues();

} // namespace PanelKeyGuard

} // namespace jg
