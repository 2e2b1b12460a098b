#pragma once

#include <optional>
#include <QLatin1String>
#include <QString>
#include <QStringList>

namespace jg {

// Turns a recording's ADTS segments into one M4A file (one AAC track, the
// frames copied, or re-encoded when they cannot be) and answers how long an
// audio file plays and whether it can be read at all. Stateless; every
// function may run on any thread, several at once, and blocks while it works
// (call it off the GUI thread).
namespace AudioExport {

// What a successful export wrote.
struct Exported {
    double duration = 0;    // seconds of the M4A as read back from disk
    bool joined = false;    // the segments went through the frame joiner first
    bool reencoded = false; // the audio was decoded and encoded afresh, not copied

    bool operator==(const Exported&) const = default;
};

// Writes the M4A at `output` from the segment files in playing order.
// A single AAC segment with `joinAlways` false (or a single non-AAC file) is
// exported directly with exportM4A; otherwise, and when that direct export of
// an AAC segment fails, the AAC files are first joined frame by frame into
// `joinedPath` (dropping cut-off tails), which is deleted again whatever the
// outcome.
// When this returns, the M4A has been flushed to disk, renamed into place and
// read back (one AAC track, a playing time that agrees with the audio
// written): only then may a caller delete the segments.
// Throws RecorderError::exportFailed for an empty list, a join without frames
// and an export whose copy and re-encoding both fail; the join's file errors
// come through as they are. A failed export writes nothing at `output`: an
// earlier file there stays as it was.
Exported exportRecording(const QStringList& segments, const QString& joinedPath, const QString& output,
                         bool joinAlways);

// The file an export writes before it is verified and renamed to
// `destination`: its path plus ".exporting". A crash can leave it behind.
inline constexpr QLatin1String partialSuffix{".exporting"};
QString partialPath(const QString& destination);

// Exports one audio file into a verified M4A at `destination` (replaced),
// with the guarantees above. Two attempts, each starting afresh: the AAC
// frames are copied into the M4A as they are; when that fails (another codec,
// or AAC the copy cannot carry) the audio is decoded and encoded again as
// AAC-LC, mono or stereo as the source, at its own rate when AAC has it and
// 48 kHz otherwise. Packets the decoder refuses are skipped, but a file it
// refuses as often as it accepts fails. Only audio containers and codecs are
// read. An ADTS file (".aac") must consist of whole frames: a cut-off tail is
// the joiner's to drop. Throws RecorderError::exportFailed when both fail.
Exported exportM4A(const QString& source, const QString& destination);

// Playing time in seconds: frames × 1024 ÷ rate for ADTS data (".aac" in any
// case), the container's exact track length otherwise. Nothing for a missing,
// empty or unreadable file. Never throws.
std::optional<double> duration(const QString& path);

// Whether the file holds audio that can be read: for ".aac" (any case) at
// least one whole ADTS frame; otherwise a known audio container with an audio
// track that has a decoder and a length above zero. Never throws.
bool isReadable(const QString& path);

} // namespace AudioExport

} // namespace jg
