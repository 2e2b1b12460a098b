/*
 * Judges what is left in a library folder after a recording was cut short. inspect() opens the
 * store, lets its tidying finish, decodes the audio of a sole entry and then walks the folder for
 * leftovers; problems() turns that result into readable texts. audioOnDisk() works without a store
 * and only reads files, so it can measure the audio before inspect() opens the library and changes
 * what is there.
 */
#include "support/RecordingRoadOutcome.h"

#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Recording/AudioExport.h"
#include "JournalGlimm/Recording/RecordingFiles.h"
#include "support/DecodedAudio.h"

#include <algorithm>
#include <cmath>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <stdexcept>

namespace jg::RecordingRoadOutcome {

namespace {

// The decoder trims the encoder's priming that the segments' frames carry,
// and the recorder's frames are cut at 1024 samples: a frame or two apart.
constexpr double toleranceSeconds = 0.05;

constexpr QDir::Filters everything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

} // namespace

Outcome inspect(const QString& libraryFolder)
{
    Outcome outcome;
    {
        // Taken once, so the store's clock stands still at this instant. The enclosing block
        // destroys the store before the folders are listed below.
        const QDateTime later = QDateTime::currentDateTimeUtc().addSecs(3600);
        EntryStore store(libraryFolder,
                         {.fileSystem = nullptr, .processorCount = 0, .makeEntryID = {}, .now = [later] {
                              return later;
                          }});
        const QList<Entry> entries = store.listAll(true);
        // Tidying must be over before the folders are read, or files it was about to remove could
        // be counted as leftovers.
        store.waitUntilTidied();
        outcome.entries = int(entries.size());
        // A sole entry without audio leaves 0 seconds and no problem text, so problems() reports
        // it as a wrong length.
        if (entries.size() == 1 && entries.first().audio) {
            try {
                outcome.decodedSeconds = DecodedAudio::decode(store.audioURL(entries.first())).seconds();
            } catch (const std::exception& error) {
                outcome.problem = QString::fromLocal8Bit(error.what());
            }
        }
    }
    outcome.leftInRecovery =
        QDir(libraryFolder + u'/' + EntryStore::recoveryFolderName).entryList(everything, QDir::Name);
    QDirIterator walk(libraryFolder, everything, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        walk.next();
        if (DurableFile::isTemporaryName(walk.fileName())) {
            outcome.temporaries.append(QDir(libraryFolder).relativeFilePath(walk.filePath()));
        }
    }
    return outcome;
}

// Segments each hold a part and are added up, while an export or an entry's audio competes as a
// whole. Segments of 2 s and 3 s beside an export of 4.5 s give 5 s. Files that cannot be measured
// count as 0.
double audioOnDisk(const QString& libraryFolder)
{
    const QString recovery = libraryFolder + u'/' + EntryStore::recoveryFolderName;
    double segments = 0;
    double best = 0;
    for (const QString& name : QDir(recovery).entryList(QDir::Files, QDir::Name)) {
        const QString path = recovery + u'/' + name;
        if (RecordingFiles::idFromLeftoverName(name)) {
            continue;
        }
        if (name.endsWith(QLatin1String(".aac"))) {
            if (const auto scan = ADTS::scanFile(path)) {
                segments += ADTS::duration(*scan);
            }
        } else if (name.endsWith(QLatin1String(".m4a"))) {
            best = std::max(best, AudioExport::duration(path).value_or(0));
        }
    }
    best = std::max(best, segments);
    QDirIterator walk(libraryFolder + u'/' + EntryStore::entriesFolderName,
                      {QString(EntryStore::defaultAudioFileName)}, QDir::Files, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        best = std::max(best, AudioExport::duration(walk.next()).value_or(0));
    }
    return best;
}

QStringList problems(const Outcome& outcome, double expectedSeconds)
{
    QStringList found;
    // These three checks exclude one another, since a length means nothing without one decodable
    // entry. With 10 s expected, 10.04 s passes and 10.06 s is reported. The leftover checks below
    // add their texts independently.
    if (outcome.entries != 1) {
        found.append(QString::number(outcome.entries) + QStringLiteral(" entries"));
    } else if (!outcome.problem.isEmpty()) {
        found.append(QStringLiteral("audio does not decode: ") + outcome.problem);
    } else if (std::abs(outcome.decodedSeconds - expectedSeconds) > toleranceSeconds) {
        found.append(QStringLiteral("audio plays %1 s, %2 s were recorded")
                         .arg(outcome.decodedSeconds, 0, 'f', 3)
                         .arg(expectedSeconds, 0, 'f', 3));
    }
    if (!outcome.leftInRecovery.isEmpty()) {
        found.append(QStringLiteral("left in recovery/: ") +
                     outcome.leftInRecovery.join(QStringLiteral(", ")));
    }
    if (!outcome.temporaries.isEmpty()) {
        found.append(QStringLiteral("temporary files: ") + outcome.temporaries.join(QStringLiteral(", ")));
    }
    return found;
}

} // namespace jg::RecordingRoadOutcome
