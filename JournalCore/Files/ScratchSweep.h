#pragma once

#include <optional>
#include <QDateTime>
#include <QLatin1String>
#include <QString>

namespace jg {

// What the application leaves in the private scratch folder (PrivateScratch),
// and the one sweep that removes the items whose owner is gone: the items a
// killed or crashed process left. An item of a live owner, in this process or
// another (the application open on another library), is never touched, and
// nothing the application did not make is either.
namespace ScratchSweep {

// How the sweep tells whether an item's owner is alive.
enum class Ownership {
    // LockedScratchFolder: "<prefix><UUID>" with its lock file beside it,
    // held while its work lives.
    lockBeside,
    // PrivateScratch::createFile: the name carries its process's owner id,
    // whose lock file that process holds while it runs.
    ownerMark,
    // Made by code that marks no owner: removed once older than any live
    // item of its kind can be (unmarkedLifetime).
    unmarked,
};

struct Kind {
    QLatin1String prefix;
    Ownership ownership;
};

// Every kind of scratch item the application makes. A new maker of scratch
// adds its prefix here. Each is known in two forms: its own name, and the
// hidden name an atomic write gives it until one rename puts it in place
// (itemOfTemporary); a writer killed before that rename leaves the hidden one.
inline constexpr Kind kinds[] = {
    {QLatin1String("JournalGlimmImport-"), Ownership::lockBeside},       // an unpacked export
    {QLatin1String("JournalGlimmSync-"), Ownership::lockBeside},         // a sync run's downloads
    {QLatin1String("JournalGlimmAttach-"), Ownership::lockBeside},       // a photo being added
    {QLatin1String("JournalGlimmPaste-"), Ownership::lockBeside},        // a pasted photo
    {QLatin1String("JournalGlimmDrop-"), Ownership::lockBeside},         // a dropped photo
    {QLatin1String("JournalGlimm-diagnostics-"), Ownership::lockBeside}, // a diagnostics archive
    {QLatin1String("sync-download-"), Ownership::ownerMark},             // a download of a sync target
    {QLatin1String("sync-upload-"), Ownership::ownerMark},               // a record for a sync target
    {QLatin1String("s3-download-"), Ownership::ownerMark},               // an S3 object
    {QLatin1String("cloud-download-"), Ownership::ownerMark},            // a managed cloud object
    {QLatin1String("update-"), Ownership::ownerMark},                    // a software update package
    {QLatin1String("gl-gle1-"), Ownership::ownerMark},                   // an object sealed for the cloud
    {QLatin1String("gl-upload-"), Ownership::unmarked},                  // a speech upload body
};

// The prefix of the hidden name under which a placement onto a sync target
// writes a file beside its final name: "<prefix><UUID>-<name>"
// (FolderSyncProvider, and the downloads that land through it).
inline constexpr QLatin1String placementTemporaryPrefix{".gl-tmp-"};

// The name of the item a hidden temporary is being written for: of
// DurableFile's "." + name + "." + UUID + ".tmp", and of the placement's
// ".gl-tmp-" + UUID + "-" + name; nothing for any other name.
std::optional<QString> itemOfTemporary(const QString& name);

// An unmarked item lives for one transfer or one request; one a day old is
// certainly left over.
inline constexpr qint64 unmarkedLifetimeSeconds = 24 * 60 * 60;

// Removes every item of the kinds above whose owner is gone, in either of its
// forms, and the lock files of owners that are gone. Logs one line when it removed anything.
// Best effort: never throws; returns how many items it removed. `now` is the
// time the age of unmarked items is measured against.
int sweepStale(const QDateTime& now = QDateTime::currentDateTimeUtc());

} // namespace ScratchSweep

} // namespace jg
