#pragma once

#include <QString>
#include <QStringList>

namespace jg {

// What a voice recording's road (recording, stop, export, import and the
// recovery passes after a kill) left in a library, as the crash drivers check
// it: exactly one entry whose audio plays for as long as what was recorded,
// nothing in recovery/ and no temporary file anywhere.
namespace RecordingRoadOutcome {

struct Outcome {
    int entries = 0;
    double decodedSeconds = 0;  // of the only entry's audio; 0 otherwise
    QStringList leftInRecovery; // names in recovery/ (unrecoverable/ included)
    QStringList temporaries;    // temporary names anywhere in the library
    QString problem;            // why the audio could not be decoded, if so
};

// Opens the library with a clock an hour ahead (so that what a crash left
// counts as old), lists it and looks at everything. Call it only while no
// other process has the library open.
Outcome inspect(const QString& libraryFolder);

// Seconds of recorded audio a road left anywhere in the library right after
// a kill: the whole frames of the segments, or the export, or the entry's
// audio, whichever holds the most.
double audioOnDisk(const QString& libraryFolder);

// The problems of `outcome` against a road that recorded `expectedSeconds`
// (none when it is what a sound road leaves), one text per problem.
QStringList problems(const Outcome& outcome, double expectedSeconds);

} // namespace RecordingRoadOutcome

} // namespace jg
