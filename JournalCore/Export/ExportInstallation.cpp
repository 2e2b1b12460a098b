#include "JournalCore/Export/ExportInstallation.h"

#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Export/JournalExporter.h"
#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Files/FilePath.h"
#include "JournalCore/Files/LibraryFiles.h"
#include "JournalCore/Support/CrashPoint.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/Log.h"

#include <cerrno>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>
#include <utility>

namespace jg::ExportInstallation {

namespace {

QString withErrno(const QString& text, int error)
{
    return text + QStringLiteral(" (errno ") + QString::number(error) + u')';
}

QString quoted(const QString& name)
{
    return u'"' + name + u'"';
}

// The owned items that the manifest of an earlier export lists. A missing,
// unreadable or malformed manifest lists nothing, and a listed name that an
// export could not have made (a user's "Documents", a path) is never touched.
QStringList previousOwnedNames(const QString& destination)
{
    QFile file(destination + u'/' + JournalExporter::manifestFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QStringList owned;
    try {
        const auto manifest = JSONCoding::decode<JournalExporter::Manifest>(file.readAll());
        for (const QString& name : manifest.items) {
            if (isOwnedName(name) && !owned.contains(name)) {
                owned.append(name);
            }
        }
    } catch (const std::exception& error) {
        log(QStringLiteral("export: ignoring the earlier manifest: ") + QString::fromUtf8(error.what()));
        return {};
    }
    return owned;
}

// The moves of one run, kept so that a failure can undo them.
struct Swap {
    QString staging;
    QString destination;
    QString previous;
    QStringList moved;     // set aside from the destination, in order
    QStringList installed; // moved in from the staging folder, in order
};

// Moves `from` to `to` unless something already has that name: nothing that
// appeared in the destination meanwhile is ever replaced.
bool move(const FileSystemCalls& calls, const QString& from, const QString& to)
{
    return calls.renameNoReplace(FilePath::nativePath(from), FilePath::nativePath(to)) == 0;
}

QString notRestoredName()
{
    const QString stamp = JournalExporter::fixedDate(
        QDateTime::currentDateTime(), QStringLiteral("yyyy-MM-dd HHmmss"), QTimeZone::systemTimeZone());
    return notRestoredPrefix + u' ' + stamp;
}

// Renames the staging folder, holding what could not be put back, to a
// visible name in the destination. Returns that name, or the staging folder's
// own name when even this rename fails (the folder is then kept hidden, and
// the next export puts its items back).
QString keepStaging(const Swap& swap, const FileSystemCalls& calls)
{
    const QString base = notRestoredName();
    for (int number = 1; number < 100; ++number) {
        const QString name = number == 1 ? base : base + QStringLiteral(" (%1)").arg(number);
        if (move(calls, swap.staging, swap.destination + u'/' + name)) {
            DurableFile::flushFolder(swap.destination, calls);
            return name;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    log(withErrno(QStringLiteral("export: could not rename the staging folder"), errno));
    return QFileInfo(swap.staging).fileName();
}

// Undoes the moves of a failed run and throws `failure`. The items moved in go
// back into the staging folder, which the export removes; the set-aside items
// return to their places.
[[noreturn]] void rollBack(const Swap& swap, const JournalError& failure, const FileSystemCalls& calls)
{
    for (const QString& name : swap.installed) {
        if (!move(calls, swap.destination + u'/' + name, swap.staging + u'/' + name)) {
            log(withErrno(QStringLiteral("export: could not take back ") + name, errno));
        }
    }
    QStringList notRestored;
    for (const QString& name : swap.moved) {
        if (!move(calls, swap.previous + u'/' + name, swap.destination + u'/' + name)) {
            log(withErrno(QStringLiteral("export: could not put back ") + name, errno));
            notRestored.append(name);
        }
    }
    DurableFile::flushFolder(swap.destination, calls);
    if (notRestored.isEmpty()) {
        throw failure;
    }
    const QString kept = keepStaging(swap, calls);
    throw JournalError::storage(failure.text() + QStringLiteral(". The earlier export's ") +
                                notRestored.join(QStringLiteral(", ")) +
                                QStringLiteral(" could not be put back and is kept in the folder ") +
                                quoted(kept) + QStringLiteral(" in the export folder."));
}

// Moves one item of the swap; when the move fails, undoes the run and throws
// `failure` with the move's errno.
void moveOrRollBack(const Swap& swap, const QString& from, const QString& to, const QString& failure,
                    const FileSystemCalls& calls)
{
    if (!move(calls, from, to)) {
        rollBack(swap, JournalError::storage(withErrno(failure, errno)), calls);
    }
}

bool isFolder(const QString& path)
{
    return QFileInfo(path).isDir() && !QFileInfo(path).isSymLink();
}

QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// The items of a staging folder's own manifest: what its export was moving in.
QStringList stagedItems(const QString& staging)
{
    QFile file(staging + u'/' + JournalExporter::manifestFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    try {
        return JSONCoding::decode<JournalExporter::Manifest>(file.readAll()).items;
    } catch (const std::exception&) {
        return {};
    }
}

// Undoes the swap a kill cut short. Returns whether every set-aside item is
// back (or was already replaced by the destination), so the folder may go.
bool restoreInterrupted(const QString& staging, const QString& destination, const FileSystemCalls& calls)
{
    const QString previous = staging + u'/' + previousFolderName;
    // The manifest is written before ".previous" exists and is the last item
    // to move in: a staging folder without it either never began its swap
    // or finished it, and what it set aside is then the replaced export.
    if (!LibraryFiles::pathExists(staging + u'/' + JournalExporter::manifestFileName)) {
        return true;
    }
    // The swap never finished. The owned items its manifest lists that are no
    // longer staged are the ones it had moved in.
    for (const QString& name : stagedItems(staging)) {
        if (!isOwnedName(name) || LibraryFiles::pathExists(staging + u'/' + name) ||
            !LibraryFiles::pathExists(destination + u'/' + name)) {
            continue;
        }
        if (!move(calls, destination + u'/' + name, staging + u'/' + name)) {
            log(withErrno(QStringLiteral("export: could not take back ") + name, errno));
        }
    }
    bool complete = true;
    for (const QString& name : namesIn(previous)) {
        if (LibraryFiles::pathExists(destination + u'/' + name)) {
            continue;
        }
        if (move(calls, previous + u'/' + name, destination + u'/' + name)) {
            log(QStringLiteral("export: put back ") + name + QStringLiteral(" of an interrupted export"));
        } else {
            log(withErrno(QStringLiteral("export: could not put back ") + name, errno));
            complete = false;
        }
    }
    DurableFile::flushFolder(destination, calls);
    return complete;
}

} // namespace

bool isOwnedName(const QString& name)
{
    // \d is any decimal digit, as in the manifests earlier exports wrote.
    static const QRegularExpression year(QStringLiteral("^\\d{4}$"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression month(QStringLiteral("^\\d{4}-\\d{2}\\.md$"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    return name == JournalExporter::readmeFileName || name == JournalExporter::audioFolderName ||
           name == JournalExporter::attachmentsFolderName || year.match(name).hasMatch() ||
           month.match(name).hasMatch();
}

void install(const QString& staging, const QString& destination, const QStringList& items,
             const FileSystemCalls& calls)
{
    Swap swap{staging, destination, staging + u'/' + previousFolderName, {}, {}};
    const QStringList previousOwned = previousOwnedNames(destination);

    // An owned-looking name that no earlier export made is the user's: the
    // swap would replace it and delete it with the staging folder.
    for (const QString& name : items) {
        if (isOwnedName(name) && !previousOwned.contains(name) &&
            LibraryFiles::pathExists(destination + u'/' + name)) {
            throw JournalError::storage(QStringLiteral("The export folder already holds ") + name +
                                        QStringLiteral(", which an earlier export did not make. Move it or "
                                                       "choose another folder."));
        }
    }

    if (calls.mkdir(FilePath::nativePath(swap.previous), 0700) != 0) {
        throw JournalError::storage(withErrno(QStringLiteral("Could not create the folder ") +
                                                  quoted(QString(previousFolderName)) +
                                                  QStringLiteral(" for the earlier export"),
                                              errno));
    }

    QStringList setAside = items;
    for (const QString& name : previousOwned) {
        if (!setAside.contains(name)) {
            setAside.append(name);
        }
    }
    for (const QString& name : std::as_const(setAside)) {
        if (!LibraryFiles::pathExists(destination + u'/' + name)) {
            continue;
        }
        moveOrRollBack(swap, destination + u'/' + name, swap.previous + u'/' + name,
                       QStringLiteral("Could not set aside ") + quoted(name) +
                           QStringLiteral(" of the earlier export"),
                       calls);
        swap.moved.append(name);
        CrashPoint::reached("export.set-aside");
    }

    for (const QString& name : items) {
        moveOrRollBack(swap, staging + u'/' + name, destination + u'/' + name,
                       QStringLiteral("Could not move ") + quoted(name) +
                           QStringLiteral(" into the export folder"),
                       calls);
        swap.installed.append(name);
        CrashPoint::reached("export.moved-in");
    }
    DurableFile::flushFolder(destination, calls);
}

bool isStagingName(const QString& name)
{
    if (!name.startsWith(stagingPrefix)) {
        return false;
    }
    const QString id = name.mid(stagingPrefix.size());
    const QUuid uuid = QUuid::fromString(id);
    return !uuid.isNull() && uuid.toString(QUuid::WithoutBraces).toUpper() == id;
}

void recoverInterrupted(const QString& destination, const FileSystemCalls& calls)
{
    for (const QString& name : namesIn(destination)) {
        const QString staging = destination + u'/' + name;
        if (!isStagingName(name) || !isFolder(staging)) {
            continue;
        }
        if (!restoreInterrupted(staging, destination, calls)) {
            log(QStringLiteral("export: kept ") + name + QStringLiteral(", which holds items not put back"));
            continue;
        }
        try {
            LibraryFiles::removeFolderIfPresent(staging);
        } catch (const JournalError& error) {
            log(QStringLiteral("export: could not remove ") + name + QStringLiteral(": ") +
                error.errorDescription());
        }
    }
}

} // namespace jg::ExportInstallation
