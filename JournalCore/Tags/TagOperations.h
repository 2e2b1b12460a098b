#pragma once

#include "JournalCore/Tags/TagChangeReport.h"
#include "JournalCore/Tags/TagOperation.h"

#include <exception>
#include <functional>
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace jg {

class EntryStore;
struct Entry;

// Why a tag operation was refused before anything was read.
class TagOperationError : public std::exception {
public:
    enum class Kind { emptyTag, nothingToMerge };

    explicit TagOperationError(Kind kind);

    Kind kind() const { return m_kind; }
    // Stable: "emptyTag", "nothingToMerge".
    QString code() const;
    // "The tag is empty", "No tags to merge".
    QString description() const;
    const char* what() const noexcept override { return m_what.constData(); }

    bool operator==(const TagOperationError& other) const { return m_kind == other.m_kind; }

private:
    Kind m_kind;
    QByteArray m_what;
};

// Tag names and bulk tag changes across a library.
namespace TagOperations {

// Receives (done, total) on the thread that runs the operation.
using Progress = std::function<void(qint64 done, qint64 total)>;

// The one canonical form of a tag name: trimmed of white space and line
// breaks, every leading "#" removed, lower-cased with the full Unicode
// mapping of no particular language ("İ" becomes "i̇"), and every run of
// white space or line breaks inside made one blank; composed (NFC).
// "  #SelfTest   Renamed " gives "selftest renamed"; "#" gives "".
QString normalize(const QString& name);

struct Plan {
    // Live entries carrying a source name.
    qint64 matched = 0;
    // Those whose tag list the operation changes, in the given order.
    QStringList ids;
    bool operator==(const Plan&) const = default;
};
// The planning step over a given list; deleted entries are skipped.
Plan affected(const TagOperation& operation, const QList<Entry>& entries);

// Validates (throwing TagOperationError before the library is read), plans
// over the live entries and, unless `dryRun`, writes each planned entry
// through EntryStore::update with `now`, one entry under the store's lock at
// a time. An entry that is deleted or no longer needs the change when its
// turn comes is skipped silently; one that cannot be loaded or saved becomes
// a failure line and the run goes on. `progress` gets (0, n) before the
// first write and (i + 1, n) after each; a dry run never calls it. Safe from
// any thread; throws nothing but TagOperationError.
TagChangeReport run(const TagOperation& operation, EntryStore& store, bool dryRun, const QDateTime& now,
                    const Progress& progress = {});

TagChangeReport rename(EntryStore& store, const QString& from, const QString& to, bool dryRun,
                       const QDateTime& now, const Progress& progress = {});
TagChangeReport merge(EntryStore& store, const QStringList& tags, const QString& into, bool dryRun,
                      const QDateTime& now, const Progress& progress = {});
TagChangeReport remove(EntryStore& store, const QString& tag, bool dryRun, const QDateTime& now,
                       const Progress& progress = {});

} // namespace TagOperations

} // namespace jg
