#pragma once

#include "JournalCore/Sync/SyncProvider.h"

#include <memory>
#include <optional>
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace jg::test {

// The scenario that sync runs are killed in (tests/tools/SyncCrashRun): two
// libraries, A and B, in one work folder beside their target and the
// private scratch folder. After prepare() the next round (a run of A, then
// one of B) uploads a new entry with audio and a photo, a changed photo
// list and a deletion from A, and takes in B's edit, B's deletion and B's
// new entry with audio and a photo; B then takes in A's changes.
namespace SyncCrashScenario {

// A plain folder, or the same folder behind the encrypting provider.
enum class Target { folder, sealed };
std::optional<Target> targetFromName(const QString& name);
QString nameOf(Target target);

QString libraryFolder(const QString& work, const QString& name);
QString targetFolder(const QString& work);
QString scratchFolder(const QString& work);
// The journal key the sealed target is sealed with (version 1).
QByteArray journalKey();

// Fills an empty work folder through `target`: the libraries' first sync,
// then B's changes and their sync, then A's changes.
void prepare(const QString& work, const std::shared_ptr<SyncProvider>& target);

// Every file below `folder` (hidden ones included) by its relative path,
// with the SHA-256 of its bytes; `skip` names relative paths left out.
QMap<QString, QString> files(const QString& folder, const QStringList& skip = {});
// The same for the target, each with the digest of what it holds for a
// reader: for the sealed target the opened plaintext, "not sealed" for a
// file without the format's header and "does not open" for one that fails.
QMap<QString, QString> targetFiles(const QString& work, Target target);
// A library's files, without its sync state (which holds times) and the
// backup copies of its writes.
QMap<QString, QString> libraryFiles(const QString& work, const QString& name);

} // namespace SyncCrashScenario

} // namespace jg::test
