#pragma once

#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Files/FileSystemCalls.h"

#include <functional>
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace jg {
class EntryStore;
}

namespace jg::EntryStoreFixtures {

// A UTC instant on 14 March 2025.
QDateTime march14(int hour, int minute = 0, int second = 0, int millisecond = 0);

// A small finished written entry with the given id and creation time.
Entry sampleEntry(const QString& id, const QDateTime& createdAt);
// Stores the sample entry "2025-03-14_<hour>0000_abcde" made at that hour
// of march14() in `store`; returns it as stored.
Entry createOnMarch14(EntryStore& store, int hour);

// The entries' ids, in order.
QStringList idsOf(const QList<Entry>& entries);

// Writes bytes to `path`, creating its folders; returns the path.
QString writeFile(const QString& path, const QByteArray& bytes);
// The file's bytes; empty when it cannot be read.
QByteArray readFile(const QString& path);
// The names in a folder (hidden ones included), sorted.
QStringList namesIn(const QString& folder);
// Every file under `folder`, hidden ones included, by relative path.
QMap<QString, QByteArray> filesUnder(const QString& folder);
// Copies every file under `from` (hidden ones included) into `to`, making
// the folders and keeping each file's times; false when a file could not be
// copied.
bool copyFilesUnder(const QString& from, const QString& to);

// The real file calls, with chosen calls made to fail by path (the target's
// path for open, the source's for rename), so that failures can be shown
// without relying on permissions (tests may run as root).
class FaultyFileSystemCalls : public FileSystemCalls {
public:
    using PathMatch = std::function<bool(const QString& from, const QString& to)>;

    // Makes rename fail with `error` when `match(from, to)` holds; `times` < 0
    // means every time.
    void failRename(PathMatch match, int error, int times = -1);
    // Makes link fail with `error` when `match(from, to)` holds, every time.
    void failLink(PathMatch match, int error);
    // Makes open (and openAt) fail with `error` for paths ending in `suffix`.
    void failOpen(const QString& suffix, int error);

    int open(const QByteArray& path, int flags, mode_t mode) const override;
    int openAt(int folder, const QByteArray& name, int flags, mode_t mode) const override;
    int rename(const QByteArray& from, const QByteArray& to) const override;
    int link(const QByteArray& from, const QByteArray& to) const override;

    // Every rename attempted, as "from -> to" file names.
    QStringList renames() const { return m_renames; }

private:
    struct RenameFault {
        PathMatch match;
        int error;
        mutable int remaining;
    };
    // The errno of the first open fault that matches, or 0.
    int openFault(const QByteArray& path) const;
    // The errno of the first fault of `faults` that matches, or 0.
    static int injected(const QList<RenameFault>& faults, const QByteArray& from, const QByteArray& to);

    QList<RenameFault> m_renameFaults;
    QList<RenameFault> m_linkFaults;
    QList<QPair<QString, int>> m_openFaults;
    mutable QStringList m_renames;
};

} // namespace jg::EntryStoreFixtures
