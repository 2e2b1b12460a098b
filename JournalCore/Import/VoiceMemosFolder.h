#pragma once

#include <functional>
#include <optional>
#include <QDateTime>
#include <QList>
#include <QString>

namespace jg {

// The one folder the Voice Memos watch looks into, as a listing of its own
// entries, and the test that picks the recordings out of it. The listing is
// blocking file work for a worker thread.
namespace VoiceMemosFolder {

// One entry of the folder, as listed without following links.
struct Entry {
    QString name;
    // Bytes; none when it could not be read or the entry is no regular file.
    std::optional<qint64> size;
    std::optional<QDateTime> modified;
    bool regularFile = false;

    bool operator==(const Entry&) const = default;
};

struct Listing {
    // In the order the folder gave them; names starting with "." left out.
    QList<Entry> entries;
    // The errno of a listing that failed, else 0, and its description.
    int error = 0;
    QString errorText;

    bool operator==(const Listing&) const = default;
};

// The folder's own entries (no recursion). A link is listed as a link, never
// as the file it points to.
Listing list(const QString& folder);

// The listing function the watch uses, injectable so that a test can fail it
// with a chosen errno.
using Lister = std::function<Listing(const QString& folder)>;

// A recording to import: a regular file of more than 0 bytes whose
// extension is "m4a" in any letter case, and whose name holds no ".tmp".
bool isRecording(const Entry& entry);

} // namespace VoiceMemosFolder

} // namespace jg
