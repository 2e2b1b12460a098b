#pragma once

#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Files/FileSystemCalls.h"
#include "JournalCore/Library/EntryStore.h"

#include <functional>
#include <map>
#include <memory>
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace jg::test {

// Every item below a folder, by relative path: a file's bytes, "<folder>" or
// "<link> target". Hidden names included.
using Tree = std::map<QString, QByteArray>;
Tree snapshot(const QString& folder);
// Relative paths of the tree, sorted.
QStringList pathsOf(const Tree& tree);

// A library in a temporary folder, with an "out" folder beside it for exports.
class ExportTestLibrary {
public:
    ExportTestLibrary();

    EntryStore& store() { return *m_store; }
    QString libraryFolder() const { return m_root.path() + QStringLiteral("/library"); }
    QString outFolder() const { return m_root.path() + QStringLiteral("/out"); }
    QString path(const QString& relative) const { return m_root.path() + u'/' + relative; }

    // A typed entry with a title and its text.
    Entry addTyped(const QString& id, const QDateTime& createdAt, const QString& title, const QString& text);
    // A voice entry; with `audioBytes` its file is written under `audioName`
    // (an audio record names it unless `record` is false).
    Entry addVoice(const QString& id, const QDateTime& createdAt, const QString& title,
                   const std::optional<QByteArray>& audioBytes,
                   const QString& audioName = QStringLiteral("audio.m4a"), bool record = true);
    // Adds image attachments by name; those in `present` get a file.
    Entry addPhotos(const QString& id, const QStringList& names, const QStringList& present);
    void remove(const QString& id);

private:
    QTemporaryDir m_root;
    std::unique_ptr<EntryStore> m_store;
};

// File calls that fail the chosen step, counting as steps every call that
// changes the disk: mkdir, open with O_CREAT, write, copy_file_range, syncfs,
// rename and rename without replacing. Each step is recorded as "call path".
class StepFailingCalls : public FileSystemCalls {
public:
    // -1: no step fails.
    explicit StepFailingCalls(int failAt = -1, int error = 122) : m_failAt(failAt), m_error(error) {}
    // Also fails every rename whose source and target satisfy `match`.
    std::function<bool(const QString& from, const QString& to)> failRenames;
    // Also fails every mkdir whose path satisfies `match`.
    std::function<bool(const QString& path)> failFolders;

    int open(const QByteArray& path, int flags, mode_t mode) const override;
    ssize_t write(int fd, const void* buffer, size_t size) const override;
    int rename(const QByteArray& from, const QByteArray& to) const override;
    int renameNoReplace(const QByteArray& from, const QByteArray& to) const override;
    int mkdir(const QByteArray& path, mode_t mode) const override;
    ssize_t copyFileRange(int input, int output, size_t size) const override;
    int syncfs(int fd) const override;

    const QStringList& steps() const { return m_steps; }

private:
    // Whether this step is the one to fail (errno is then set).
    bool failsStep(const QString& label) const;
    bool failsRename(const QByteArray& from, const QByteArray& to) const;

    int m_failAt;
    int m_error;
    mutable QStringList m_steps;
};

} // namespace jg::test
