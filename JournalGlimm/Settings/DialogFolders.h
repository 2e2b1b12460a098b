#pragma once

#include <QString>

class QFileDialog;

namespace jg {

// Where the application's file choosers open. Left alone, Qt's chooser opens
// in the program's working folder, which for a program started from the
// desktop's menu is wherever the desktop happened to start it. Each chooser
// here opens where the user last picked something with it instead, kept in
// the standard preferences, and in the home folder until then or once that
// folder is gone.
namespace DialogFolders {

// The choosers; each remembers a folder of its own.
enum class Chooser { journalExport, entryExport, photos };

// The preference key of a chooser's folder.
QString key(Chooser chooser);
// The remembered folder while it still is a folder, else the home folder.
QString startFolder(Chooser chooser);
// Remembers the folder of what the user picked: a picked folder itself, or
// the folder holding a picked file (which a save chooser may not have made
// yet). An empty pick changes nothing.
void remember(Chooser chooser, const QString& picked);
// Opens `dialog` in the chooser's start folder and remembers the folder of
// whatever the user picks in it.
void follow(QFileDialog& dialog, Chooser chooser);

} // namespace DialogFolders

} // namespace jg
