/*
 * Turns an export on disk into a PreparedImport with its items and problems. A folder or plain
 * file goes straight to the reader of its format, while a zip archive is first unpacked into a
 * locked scratch folder that the result then owns.
 */
#include "JournalCore/Import/JournalImport.h"

#include "JournalCore/Files/LockedScratchFolder.h"
#include "JournalCore/Import/AppleJournalImporter.h"
#include "JournalCore/Import/DayOneImporter.h"

#include <QDir>
#include <QFileInfo>

namespace jg::JournalImport {

namespace {

ImportContents read(ImportFormat format, const QString& location, const ImportArchive::Limits& limits)
{
    switch (format) {
    case ImportFormat::appleJournal:
        return AppleJournalImporter::read(location, limits);
    case ImportFormat::dayOne:
        break;
    }
    return DayOneImporter::read(location, limits);
}

} // namespace

std::shared_ptr<PreparedImport> prepare(ImportFormat format, const QString& path, std::stop_token stop,
                                        const ImportArchive::Limits& limits)
{
    // Cleaned so that a trailing slash cannot leave fileName() empty in the notFound error.
    const QString source = QDir::cleanPath(QDir(path).absolutePath());
    const QFileInfo info(source);
    if (!info.exists()) {
        throw ImportError::notFound(info.fileName());
    }
    // The folder test comes first, so isZip is never asked about a folder.
    if (info.isDir() || !ImportArchive::isZip(source)) {
        ImportContents contents = read(format, source, limits);
        return std::make_shared<PreparedImport>(format, source, std::move(contents.items),
                                                std::move(contents.problems));
    }

    LockedScratchFolder workFolder = LockedScratchFolder::create(ImportArchive::workFolderPrefix);
    try {
        ImportArchive::unzip(source, workFolder.path(), stop, limits);
        ImportContents contents = read(format, workFolder.path(), limits);
        return std::make_shared<PreparedImport>(format, source, std::move(contents.items),
                                                std::move(contents.problems), std::move(workFolder));
    } catch (...) {
        // No result exists to own the folder when unpacking or reading throws, so it is removed
        // before the same error goes on.
        workFolder.remove();
        throw;
    }
}

} // namespace jg::JournalImport
