/*
 * Lists a folder through std::filesystem's error-code calls, so a folder that cannot be read comes
 * back as an errno and a text inside the Listing. list() walks the folder and has entryOf()
 * describe what it meets, while failed() builds the result for a broken walk. isRecording() then
 * judges such a description alone, without touching the disk.
 */
#include "JournalCore/Import/VoiceMemosFolder.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <QFile>
#include <system_error>

namespace jg::VoiceMemosFolder {

namespace {

namespace fs = std::filesystem;

std::optional<QDateTime> modificationDate(const fs::directory_entry& entry)
{
    std::error_code error;
    const fs::file_time_type written = entry.last_write_time(error);
    if (error) {
        return std::nullopt;
    }
    // The file clock has its own epoch, so the time goes through the system clock before it counts
    // as milliseconds since 1970.
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::file_clock::to_sys(written).time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(since.count(), Qt::UTC);
}

Entry entryOf(const fs::directory_entry& listed, const QString& name)
{
    Entry entry{name, std::nullopt, std::nullopt, false};
    std::error_code error;
    // Links are sorted out here, because the size and time calls below would follow them.
    const fs::file_status status = listed.symlink_status(error);
    if (error || !fs::is_regular_file(status)) {
        return entry;
    }
    entry.regularFile = true;
    const std::uintmax_t size = listed.file_size(error);
    if (!error) {
        entry.size = qint64(size);
    }
    entry.modified = modificationDate(listed);
    return entry;
}

Listing failed(const std::error_code& error)
{
    // An error value of 0 would read as success, so EIO stands in for it.
    return {{}, error.value() != 0 ? error.value() : EIO, QString::fromLocal8Bit(error.message())};
}

} // namespace

Listing list(const QString& folder)
{
    std::error_code error;
    fs::directory_iterator entries(fs::path(QFile::encodeName(folder).toStdString()), error);
    if (error) {
        return failed(error);
    }
    Listing listing;
    // A failed increment turns the iterator into the end one, so the loop just stops. The check
    // after it tells that from a finished walk and drops the partial list.
    for (const fs::directory_iterator end; entries != end; entries.increment(error)) {
        const QString name =
            QFile::decodeName(QByteArray::fromStdString(entries->path().filename().native()));
        if (name.startsWith(u'.')) {
            continue;
        }
        listing.entries.append(entryOf(*entries, name));
    }
    if (error) {
        return failed(error);
    }
    return listing;
}

bool isRecording(const Entry& entry)
{
    // "Memo.M4A" with 10 bytes passes; "Memo.tmp.m4a" does not.
    const QString lowered = entry.name.toLower();
    return entry.regularFile && entry.size.value_or(0) > 0 && lowered.endsWith(QStringLiteral(".m4a")) &&
           !lowered.contains(QStringLiteral(".tmp"));
}

} // namespace jg::VoiceMemosFolder
