#pragma once

#include <optional>
#include <QString>
#include <QStringList>

namespace jg {

// Turns a recording's ADTS segments into one M4A file (one AAC track, frames
// copied, never re-encoded) and answers how long an audio file plays and
// whether it can be read at all. Stateless; every function may run on any
// thread, several at once, and blocks while it works (call it off the GUI
// thread).
namespace AudioExport {

// What a successful export wrote.
struct Exported {
    double duration = 0; // seconds of the M4A as read back from disk
    bool joined = false; // the segments went through the frame joiner first

    bool operator==(const Exported&) const = default;
};

// Writes the M4A at `output` from the segment files in playing order.
// A single AAC segment with `joinAlways` false (or a single non-AAC file) is
// remuxed directly; otherwise, and when the direct remux fails, the AAC files
// are first joined frame by frame into `joinedPath` (dropping cut-off tails),
// which is deleted again whatever the outcome.
// When this returns, the M4A has been flushed to disk, renamed into place and
// read back (one AAC track, a playing time that agrees with the frames
// copied): only then may a caller delete the segments.
// Throws RecorderError::exportFailed for an empty list, a join without frames
// and a remux or read-back that fails; the join's file errors come through as
// they are. A failed export leaves nothing at `output`.
Exported exportRecording(const QStringList& segments, const QString& joinedPath, const QString& output,
                         bool joinAlways);

// Remuxes one audio file holding AAC into a verified M4A at `destination`
// (replaced), with the guarantees above. Throws RecorderError::exportFailed.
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
