#pragma once

#include <optional>
#include <QByteArray>
#include <QByteArrayView>
#include <QSet>
#include <QString>
#include <QStringList>

namespace jg {

// The file-system side of reading another journal's export: a bounded search
// for files and a check that a media reference stays inside the export. An
// export is outside input, so nothing here follows a symbolic link inside it,
// opens anything but a folder, or blocks on a special file. Paths are
// absolute; "normalised" means made absolute, cleaned of "." and "..", and
// then resolved through every symbolic link (realpath).
namespace ImportFiles {

// The regular files below `root` whose extension, lower-cased, is one of
// `extensions` (lower case, without the dot; a name without a dot has the
// extension ""). The root is normalised and the result lies under it.
//   - Names beginning with "." are hidden, files and folders alike.
//   - A folder named "__MACOSX" is never entered; nor is a folder `maxDepth`
//     or more levels down, so files are found at most `maxDepth` levels below
//     the root (a file in the root is at level 1).
//   - Symbolic links are neither listed nor followed, whatever they point to;
//     FIFOs, sockets and devices are skipped; so are names that are not
//     UTF-8, which no path in this program could name.
//   - An entry that cannot be read is skipped and the walk goes on; a root
//     that cannot be read gives nothing.
// Sorted by the paths' canonical (NFC) forms in Unicode scalar order, which
// is case-sensitive and independent of the locale.
QStringList find(const QString& root, const QSet<QString>& extensions, int maxDepth);

// The normalised `path` when it lies strictly inside the normalised `root`
// and is a regular file there; nothing for a path that climbs out through
// ".." or a symbolic link, for the root itself, a folder, a missing file or a
// FIFO, socket or device (which would block or never end when read). A root
// with or without a final "/" is the same root.
std::optional<QString> contained(const QString& path, const QString& root);

// `contained` for many files of one folder. `containedFolder` gives the
// normalised `folder` when it is a folder at or inside the normalised `root`,
// else nothing; `containedIn` then answers `contained(folder + "/" + name,
// root)` for a name listed in it (no "/", not "." or ".."), taking one lstat
// for a regular file that is no link and resolving anything else in full.
std::optional<QString> containedFolder(const QString& folder, const QString& root);
std::optional<QString> containedIn(const QString& containedFolder, const QString& name, const QString& root);

// What reading one file of an export gave.
struct FileBytes {
    enum class Status { read, unreadable, tooLarge };
    Status status = Status::unreadable;
    QByteArray data;
};

// The bytes of the regular file at `path`, at most `maxBytes` of them (a file
// that grows past it while it is read is too large too). Opened without
// blocking and checked before anything is read, so a FIFO or a device chosen
// as an export cannot hang the reader.
FileBytes readFile(const QString& path, qint64 maxBytes);

// A regular file of an export mapped read-only, opened as `readFile` opens
// one, for reading a large file once without holding all of its bytes: the
// pages a reader has passed are handed back with `release`, and come back
// from the file if they are touched again. Unmapped when it goes. As with any
// mapping, a file cut short by another process while it is read ends the
// process; the readers map the files of an export the user chose, or of the
// private copy an archive was unpacked into.
class MappedFile {
public:
    MappedFile(const QString& path, qint64 maxBytes);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // `read` when the bytes are there (an empty file has none).
    FileBytes::Status status() const { return m_status; }
    QByteArrayView bytes() const { return {m_address, m_size}; }
    // Drops the pages that lie wholly before `offset` from memory, a megabyte
    // or more at a time.
    void release(qsizetype offset);
    // For reading again from `offset`: the pages from there on are released
    // anew as the reader passes them.
    void restartAt(qsizetype offset);

private:
    FileBytes::Status m_status = FileBytes::Status::unreadable;
    const char* m_address = nullptr;
    qsizetype m_size = 0;
    // Pages before this offset were handed back already.
    qsizetype m_released = 0;
};

// The text after the last dot of a path's last component, lower-cased; ""
// for a name without a dot or ending in one.
QString extension(QStringView path);

// The extensions the readers accept as photos: "jpg", "jpeg", "png", "heic",
// "heif", "gif", "webp", "tif", "tiff".
const QSet<QString>& imageExtensions();

} // namespace ImportFiles

} // namespace jg
