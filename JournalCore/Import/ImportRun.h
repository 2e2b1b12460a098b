#pragma once

#include "JournalCore/Files/FileSystemCalls.h"

#include <functional>
#include <optional>
#include <QDateTime>
#include <QString>

namespace jg {

// How a run of a prepared import writes its entries (PreparedImport::run).
struct ImportOptions {
    // A recording's length in seconds, or nothing when it cannot tell. Blocks
    // the run's thread while it reads the file.
    using DurationProbe = std::function<std::optional<double>(const QString& path)>;
    // A file's SHA-256 as lower-case hexadecimal, or nothing when it cannot
    // read it.
    using FileHash = std::function<std::optional<QString>(const QString& path)>;
    using Clock = std::function<QDateTime()>;

    // New entries with text go to tidying (stage refining) instead of being
    // finished as imported.
    bool tidy = false;
    // Written into every new entry.
    std::optional<QString> client;
    // Asked for a copied recording's length when the export gave none above 0.
    DurationProbe audioDuration;
    // Gives the copied recording's hash for its audio record.
    FileHash fileHash;
    // Called once per new entry; its time stamps that entry. The system clock
    // when none is given.
    Clock now;
    // Entries created between two saves of the import index; at least 1.
    qint64 indexSaveInterval = 1;

    // The calls the run writes the import index and its journal with; null
    // means the real POSIX calls. A store opened with other calls is
    // given the same ones here.
    const FileSystemCalls* fileSystem = nullptr;

    ImportOptions(bool tidy, std::optional<QString> client, DurationProbe audioDuration, FileHash fileHash,
                  Clock now, qint64 indexSaveInterval);

    const FileSystemCalls& fileSystemCalls() const
    {
        return fileSystem ? *fileSystem : FileSystemCalls::posix();
    }
};

// Where a run stands after an item; reported once per item.
struct ImportProgress {
    // Items dealt with: created, failed or skipped.
    qint64 completed = 0;
    qint64 total = 0;
    qint64 created = 0;
    // Items skipped as already imported.
    qint64 skipped = 0;

    // completed / total; 1 when there is nothing to do.
    double fraction() const;

    bool operator==(const ImportProgress&) const = default;
};

} // namespace jg
