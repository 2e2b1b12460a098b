/*
 * Sends the file manager an asynchronous ShowItems call and falls back to opening a single folder
 * when there is no session bus or the call fails. The fallback runs through openInstead(), which
 * uses the replaceable opener if one is set and tells the unanswered handler when nothing opened.
 * Both callbacks live in function-local statics, shared by the whole process.
 */
#include "Platform/FileManager/FileManager.h"

#include "JournalCore/Support/Log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace jg::FileManager {

namespace {

// GUI thread only, like every call here.
UnansweredHandler& unansweredHandler()
{
    static UnansweredHandler handler;
    return handler;
}

FolderOpener& folderOpener()
{
    static FolderOpener opener;
    return opener;
}

void openInstead(const QString& item, const std::optional<QString>& fallbackFolder)
{
    // An item that does not exist is not a directory, so its parent is opened: "/a/b.txt" gives
    // "/a".
    const QFileInfo info(item);
    const QString folder =
        fallbackFolder ? *fallbackFolder : (info.isDir() ? info.absoluteFilePath() : info.absolutePath());
    const bool opened =
        folderOpener() ? folderOpener()(folder) : QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    if (!opened) {
        log(QStringLiteral("file manager: could not open the folder"));
        if (unansweredHandler()) {
            unansweredHandler()(folder);
        }
    }
}

} // namespace

void setUnansweredHandler(UnansweredHandler handler)
{
    unansweredHandler() = std::move(handler);
}

void setFolderOpenerForTesting(FolderOpener opener)
{
    folderOpener() = std::move(opener);
}

void showItems(const QStringList& paths, const std::optional<QString>& fallbackFolder)
{
    if (paths.isEmpty()) {
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openInstead(paths.first(), fallbackFolder);
        return;
    }
    QStringList uris;
    for (const QString& item : paths) {
        uris.append(QUrl::fromLocalFile(item).toString(QUrl::FullyEncoded));
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(service), QString::fromLatin1(path),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    const QString first = paths.first();
    // The reply arrives after this function has returned, so the lambda holds its own copies. The
    // watcher has no parent and is released here, with deleteLater() because it is still emitting
    // the signal.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [watcher, first, fallbackFolder] {
        watcher->deleteLater();
        if (watcher->isError()) {
            log(QStringLiteral("file manager: ShowItems failed (") + watcher->error().name() +
                QStringLiteral("); opening the folder instead"));
            openInstead(first, fallbackFolder);
        }
    });
}

} // namespace jg::FileManager
