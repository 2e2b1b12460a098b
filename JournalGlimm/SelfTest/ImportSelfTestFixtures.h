#pragma once

#include <QByteArray>
#include <QString>

namespace jg {

// The two exports the import self-test feeds to the import sheet, written
// into a scratch folder: a Day One JSON export packed as a zip, and an Apple
// Journal HTML export folder. Their content is fixed, so what an import must
// make of them is fixed too: three Day One entries (two written, one voice
// note with a transcription) naming one photo that has no file and one
// video, and two Apple Journal pages with one photo between them.
struct ImportSelfTestFixtures {
    static constexpr const char* zipName = "Day One Export.zip";
    static constexpr const char* appleFolderName = "AppleJournalEntries";
    static constexpr const char* dayOneFolderName = "DayOne";

    // "<folder>/Day One Export.zip".
    QString dayOneZip;
    // "<folder>/AppleJournalEntries".
    QString appleFolder;

    // Writes every fixture under `folder` (made when missing), replacing
    // files of the same names, and returns where the exports are. Blocks
    // while it encodes and packs: call it on a worker. The first failure
    // throws, leaving what was written; the zip's is JournalError::storage
    // "zip failed (<reason>)", before anything of the Apple Journal export.
    static ImportSelfTestFixtures make(const QString& folder);

    // The exact bytes of the files that are text.
    static QByteArray dayOneJournal();
    static QByteArray appleIndexPage();
    static QByteArray appleEveningWalkPage();
    static QByteArray appleQuietDayPage();

    bool operator==(const ImportSelfTestFixtures&) const = default;
};

} // namespace jg
