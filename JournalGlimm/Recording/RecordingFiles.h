#pragma once

#include <array>
#include <optional>
#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QJsonObject>
#include <QLatin1String>
#include <QString>
#include <QStringList>

namespace jg {

// The files of a recording in progress, kept in the library's recovery folder
// so that a crash, a power loss or a forced quit leaves enough behind to turn
// the recording into an entry later:
//   <id>.aac, <id>.part<N>.aac   ADTS segments, N = 2, 3, … in opening order
//   <id>.recording.json          the marker (RecordingMarker)
//   <id>.joined.aac              the joined frames while an export runs
//   <id>.m4a.exporting           the export before it is verified and renamed
//   <id>.m4a                     the exported recording until it is imported
//   <id>.caf                     a one-file recording, used only without segments
//   unrecoverable/               recordings that cannot become entries
// Every name read from disk (a marker's id, its segment list, a folder
// listing) is checked before it becomes a path, so that nothing outside the
// recovery folder is ever written, moved or deleted on its account.
namespace RecordingFiles {

inline constexpr QLatin1String recoveryFolderName{"recovery"};
inline constexpr QLatin1String unrecoverableFolderName{"unrecoverable"};
inline constexpr QLatin1String markerSuffix{".recording.json"};

// "<id>.recording.json", "<id>.joined.aac", "<id>.m4a", "<id>.caf".
QString markerName(const QString& id);
QString joinedName(const QString& id);
QString exportedName(const QString& id);
QString cafName(const QString& id);

// The recording id of a marker file name: the name without ".recording.json"
// when that is a valid entry id; nothing for any other name.
std::optional<QString> idFromMarkerName(const QString& fileName);

// The recording id of a file an export writes on its way ("<id>.joined.aac",
// "<id>.m4a.exporting") when that is a valid entry id; nothing otherwise.
std::optional<QString> idFromLeftoverName(const QString& fileName);

// Whether `fileName` may be one of the segments of recording `id`: a bare file
// name that begins with "<id>." and ends with ".aac", other than the joined
// file. False for every name when `id` is not a valid entry id.
bool isSegmentName(const QString& fileName, const QString& id);

// The ordering key of a segment name: 1 for "<id>.aac", N for
// "<id>.part<N>.aac", and the largest value for anything else after the id
// (such names sort last).
qint64 partIndex(const QString& fileName, const QString& id);

// Whether `path` names a regular file, links followed: a folder or a device
// with a recording's name is not the recording.
bool isRegularFile(const QString& path);

// "unrecoverable" inside the recovery folder.
QString unrecoverableFolderURL(const QString& recoveryFolder);

// Creates the unrecoverable folder (and missing parents) user-only, since it
// keeps the user's audio. Throws JournalError::storage when it cannot be made.
void createUnrecoverableFolder(const QString& recoveryFolder);

// The first of `fileName`, "<base>-2.<ext>", "<base>-3.<ext>", … that names
// no file in `folder` (base and ext split at the last dot; a name without a
// dot gets "-2", "-3" … appended). Throws JournalError::storage when no free
// name is found within a generous bound.
QString freeName(const QString& folder, const QString& fileName);

// Moves `itemPath`, which must be a file directly inside `recoveryFolder`,
// into its unrecoverable folder (created when missing) under the first free
// name, never replacing a file there, and returns the name it received.
// Throws JournalError::storage for an item outside the recovery folder and
// when the move fails; the item then stays where it was.
QString moveToUnrecoverable(const QString& recoveryFolder, const QString& itemPath);

} // namespace RecordingFiles

// The crash marker of a recording in progress: one line of JSON with sorted
// keys, rewritten atomically at every change of the recording.
struct RecordingMarker {
    enum class State { recording, paused, pausedForSleep, deviceLost, interrupted, stopping, exported };
    static QString rawValue(State state);
    static std::optional<State> stateFromRawValue(const QString& raw);

    QString id;
    QDateTime createdAt;                 // UTC, whole seconds once written
    std::optional<QStringList> segments; // segment file names in opening order
    std::optional<double> elapsed;       // seconds recorded so far
    std::optional<QString> state;        // a State raw value; unknown texts are kept as read
    std::optional<QDateTime> updatedAt;
    // Lower-case hexadecimal SHA-256 of the exported "<id>.m4a", written with
    // the state "exported": the entry made from it is recognised by it.
    std::optional<QString> sha256;

    bool operator==(const RecordingMarker&) const = default;

    // Whether `state` holds the raw value of `expected`.
    bool hasState(State expected) const;

    // Dates as "yyyy-MM-ddTHH:mm:ssZ" in UTC (fractions dropped); absent
    // optionals are left out. Throws JSONCodingError for a non-finite elapsed.
    QJsonObject toJson() const;
    // `id` must be a valid entry id and `createdAt` a date of the internet
    // date-time form; the rest may be missing or null. Throws JSONCodingError.
    static RecordingMarker fromJson(const QJsonObject& object, const QString& codingPath = QString());

    // The one line of UTF-8 JSON (no line break). Throws JSONCodingError.
    QByteArray encoded() const;
    // Throws JSONCodingError for malformed JSON or a marker as fromJson refuses it.
    static RecordingMarker decode(const QByteArray& data);

    // Replaces the file at `path` atomically (temporary file, flush, rename).
    // Throws JSONCodingError or JournalError::storage; the old file then stays.
    void write(const QString& path) const;
    // Reads and decodes the marker file at `markerPath`; its `id` must equal
    // the file name minus ".recording.json". Throws JournalError::storage when
    // the file cannot be read, JSONCodingError when it cannot be accepted.
    static RecordingMarker read(const QString& markerPath);

    // "<id>.aac" for index 1 or less, "<id>.part<index>.aac" above.
    static QString segmentName(const QString& id, int index);

    // The recording's existing audio files in playing order: the listed
    // segment names first (in their order, each once), then the other segment
    // files of the id found in the folder in part-index order; listed names
    // that are not segment names of the id are ignored. Without any segment,
    // "<id>.caf" when it exists. Never fails: an unreadable folder or an
    // invalid id gives an empty list.
    static QStringList audioFiles(const QString& folder, const QString& id,
                                  const std::optional<QStringList>& listed);
};

// ADTS frames: the framing of the AAC segments. Only headers are looked at;
// no audio is decoded.
namespace ADTS {

// The result of a scan or a join.
struct Scan {
    qint64 frames = 0;     // whole, valid frames
    qint64 validBytes = 0; // bytes from the start to the end of the last whole frame
    qint64 totalBytes = 0; // bytes looked at
    double sampleRate = 0; // Hz, from the first frame; 0 without frames

    bool operator==(const Scan&) const = default;
};

// Sampling rates by sampling-frequency index 0 to 12; 13 to 15 are invalid.
inline constexpr std::array<double, 13> sampleRates{96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                                    22050, 16000, 12000, 11025, 8000,  7350};

// Samples of audio in one frame of AAC-LC.
inline constexpr int samplesPerFrame = 1024;

// Counts the whole valid frames at the start of `data`. Never fails: damaged
// data gives fewer frames or none; the bytes from validBytes on are a cut-off
// tail. The walk moves at least 7 bytes per frame and stops at the first
// offset where no valid header starts.
Scan scan(QByteArrayView data);

// Scans a file read mapped into memory; nothing when it cannot be read.
std::optional<Scan> scanFile(const QString& path);

// The playing time of a scan, frames × 1024 ÷ sampleRate; 0 without frames.
double duration(const Scan& scan);

// Writes the whole frames of each file, in order, one after another into
// `output` (replaced). Unreadable files and files without frames are skipped;
// a cut-off tail is dropped and logged with its byte count; a file whose rate
// differs from the first file's is logged and still joined. Returns the
// totals with the first rate. Throws RecorderError::exportFailed when output
// cannot be created and JournalError::storage when writing it fails.
Scan join(const QStringList& paths, const QString& output);

} // namespace ADTS

} // namespace jg
