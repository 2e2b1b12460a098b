/*
 * Turns paths as a user writes them into absolute ones, and resolves the links in absolute ones.
 * The tilde is expanded before the path is anchored at the current folder, because "~/x" would
 * otherwise count as relative. Resolving links asks the file system and accepts a path whose tail
 * does not exist yet.
 */
#include "JournalCore/Files/UserPaths.h"

#include <pwd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace jg::UserPaths {

namespace {

// The home folder of the named user from the password database; empty when
// there is no such user.
QString homeOf(const QString& user)
{
    const QByteArray name = user.toLocal8Bit();
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_t(suggested > 0 ? suggested : 16384));
    passwd record{};
    passwd* found = nullptr;
    // ERANGE means the entry did not fit. pw_dir points into the buffer, so it is decoded into a
    // QString before returning.
    while (getpwnam_r(name.constData(), &record, buffer.data(), buffer.size(), &found) == ERANGE) {
        buffer.resize(buffer.size() * 2);
    }
    if (!found || !found->pw_dir) {
        return QString();
    }
    return QFile::decodeName(found->pw_dir);
}

} // namespace

QString expandTilde(const QString& path)
{
    if (!path.startsWith(u'~')) {
        return path;
    }
    const qsizetype slash = path.indexOf(u'/');
    // In "~ann/x" the slash is at 4, giving user "ann" and rest "/x".
    const QString user = path.mid(1, slash < 0 ? -1 : slash - 1);
    const QString rest = slash < 0 ? QString() : path.mid(slash);
    const QString home = user.isEmpty() ? QDir::homePath() : homeOf(user);
    if (home.isEmpty()) {
        return path;
    }
    return home + rest;
}

QString absolute(const QString& path)
{
    return QDir::cleanPath(QDir::current().absoluteFilePath(expandTilde(path)));
}

// Climbs until a folder resolves, stacking the names it drops: if only /a exists and leads to /r,
// "/a/b/c" becomes "/r/b/c".
QString real(const QString& absolutePath)
{
    QString existing = QDir::cleanPath(absolutePath);
    QStringList missing;
    while (true) {
        const QString resolved = QFileInfo(existing).canonicalFilePath();
        if (!resolved.isEmpty()) {
            missing.prepend(resolved);
            return QDir::cleanPath(missing.join(u'/'));
        }
        const qsizetype slash = existing.lastIndexOf(u'/');
        if (slash < 0 || existing == QStringLiteral("/")) {
            return QDir::cleanPath(absolutePath);
        }
        missing.prepend(existing.mid(slash + 1));
        existing.truncate(slash == 0 ? 1 : slash);
    }
}

} // namespace jg::UserPaths
