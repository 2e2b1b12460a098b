/*
 * Keeps one folder per chooser in the standard preferences. follow ties the two halves together:
 * it reads the start folder once, then stores a new one through remember whenever the dialog
 * reports picked files.
 */
#include "JournalGlimm/Settings/DialogFolders.h"

#include "JournalGlimm/Settings/PreferencesStore.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace jg::DialogFolders {

QString key(Chooser chooser)
{
    switch (chooser) {
    case Chooser::journalExport:
        return QStringLiteral("chooserFolder.journalExport");
    case Chooser::entryExport:
        return QStringLiteral("chooserFolder.entryExport");
    case Chooser::photos:
        return QStringLiteral("chooserFolder.photos");
    }
    return {};
}

QString startFolder(Chooser chooser)
{
    const std::optional<QString> remembered = PreferencesStore::standard()->string(key(chooser));
    // The folder may have been deleted or replaced by a file since it was stored, so it is checked
    // at each use.
    if (remembered && !remembered->isEmpty() && QFileInfo(*remembered).isDir()) {
        return *remembered;
    }
    return QDir::homePath();
}

void remember(Chooser chooser, const QString& picked)
{
    if (picked.isEmpty()) {
        return;
    }
    const QFileInfo info(picked);
    // Picking "/a/b/x.zip" stores "/a/b", while picking the folder "/a/b" stores "/a/b" itself.
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    PreferencesStore::standard()->setString(key(chooser), QDir::cleanPath(folder));
}

void follow(QFileDialog& dialog, Chooser chooser)
{
    dialog.setDirectory(startFolder(chooser));
    // The chooser is captured by value because the handler runs after follow has returned.
    QObject::connect(&dialog, &QFileDialog::filesSelected, &dialog, [chooser](const QStringList& picked) {
        if (!picked.isEmpty()) {
            remember(chooser, picked.first());
        }
    });
}

} // namespace jg::DialogFolders
