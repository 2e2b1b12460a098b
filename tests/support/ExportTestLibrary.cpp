/*
 * Builds a throwaway library on disk for export tests, captures folder trees for comparison, and
 * makes chosen file calls fail. ExportTestLibrary passes its entries through EntryStore but writes
 * audio and photo files itself, so a test can make a record and its file disagree.
 * StepFailingCalls numbers the disk-changing calls as they arrive, forwards them to
 * FileSystemCalls, and answers the selected one with -1 and errno. A run that fails nothing thus
 * lists the steps that later runs can fail one by one.
 */
#include "support/ExportTestLibrary.h"

#include "support/EntryStoreFixtures.h"

#include <cerrno>
#include <fcntl.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace jg::test {

Tree snapshot(const QString& folder)
{
    Tree tree;
    // Without FollowSymlinks the walk lists a linked folder but does not enter it. System is
    // needed for broken links to be listed at all.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString relative = QDir(folder).relativeFilePath(path);
        // Links are tested first because isDir() follows them: a link to a folder would otherwise
        // be recorded as "<folder>".
        if (info.isSymLink()) {
            tree[relative] = "<link> " + info.symLinkTarget().toUtf8();
        } else if (info.isDir()) {
            tree[relative] = "<folder>";
        } else {
            tree[relative] = EntryStoreFixtures::readFile(path);
        }
    }
    return tree;
}

QStringList pathsOf(const Tree& tree)
{
    QStringList paths;
    // std::map iterates in key order, which is what sorts the result.
    for (const auto& [path, bytes] : tree) {
        paths.append(path);
    }
    return paths;
}

// Only the library folder is created; outFolder() is just a path until something makes it.
ExportTestLibrary::ExportTestLibrary()
{
    QDir().mkpath(libraryFolder());
    m_store = std::make_unique<EntryStore>(libraryFolder());
}

Entry ExportTestLibrary::addTyped(const QString& id, const QDateTime& createdAt, const QString& title,
                                  const QString& text)
{
    Entry entry = EntryStoreFixtures::sampleEntry(id, createdAt);
    entry.title = title;
    entry.transcript.raw = text;
    entry.tags = {};
    return m_store->create(entry);
}

Entry ExportTestLibrary::addVoice(const QString& id, const QDateTime& createdAt, const QString& title,
                                  const std::optional<QByteArray>& audioBytes, const QString& audioName,
                                  bool record)
{
    Entry entry = EntryStoreFixtures::sampleEntry(id, createdAt);
    entry.title = title;
    entry.source = EntrySource::voice;
    entry.duration = 83;
    entry.tags = {};
    entry.transcript.raw = QStringLiteral("so I went out");
    entry.transcript.tidy = QStringLiteral("I went out.");
    entry.transcript.provider = QStringLiteral("elevenlabs");
    // `record` and `audioBytes` are independent. A record without bytes names a file that is not
    // written here and gives its size as 0; bytes without a record leave a file the entry does not
    // mention.
    if (record) {
        AudioInfo audio;
        audio.fileName = audioName;
        audio.byteSize = audioBytes ? audioBytes->size() : 0;
        entry.audio = audio;
    }
    const Entry stored = m_store->create(entry);
    if (audioBytes) {
        EntryStoreFixtures::writeFile(m_store->entryFolderURL(id) + u'/' + audioName, *audioBytes);
    }
    return stored;
}

// A name only in `names` becomes an attachment without a file, and one only in `present` a file
// without an attachment. Attachments are appended, so a second call adds to the first.
Entry ExportTestLibrary::addPhotos(const QString& id, const QStringList& names, const QStringList& present)
{
    for (const QString& name : present) {
        EntryStoreFixtures::writeFile(m_store->attachmentURL(id, name), "photo " + name.toUtf8());
    }
    return m_store->update(id, m_store->load(id).updatedAt, [&](Entry& entry) {
        for (const QString& name : names) {
            AttachmentInfo info;
            info.fileName = name;
            info.kind = QStringLiteral("image");
            info.addedAt = entry.createdAt;
            entry.attachments.append(info);
        }
    });
}

void ExportTestLibrary::remove(const QString& id)
{
    m_store->update(id, m_store->load(id).updatedAt, [](Entry& entry) { entry.deleted = true; });
}

// MARK: StepFailingCalls

bool StepFailingCalls::failsStep(const QString& label) const
{
    // The count before appending is this step's zero-based index: with m_failAt 2, two labels are
    // already recorded when the third step fails. The failing step is recorded too, and later
    // steps succeed again.
    const bool fails = m_steps.size() == m_failAt;
    m_steps.append(label);
    if (fails) {
        errno = m_error;
    }
    return fails;
}

bool StepFailingCalls::failsRename(const QByteArray& from, const QByteArray& to) const
{
    // An unset std::function throws when called, so it is tested first. errno is set after the
    // callback, which might change it.
    if (failRenames && failRenames(QFile::decodeName(from), QFile::decodeName(to))) {
        errno = m_error;
        return true;
    }
    return false;
}

int StepFailingCalls::open(const QByteArray& path, int flags, mode_t mode) const
{
    // An open without O_CREAT skips failsStep(), so plain reads do not shift the step numbers.
    if ((flags & O_CREAT) && failsStep(QStringLiteral("create ") + QFile::decodeName(path))) {
        return -1;
    }
    return FileSystemCalls::open(path, flags, mode);
}

ssize_t StepFailingCalls::write(int fd, const void* buffer, size_t size) const
{
    if (failsStep(QStringLiteral("write fd"))) {
        return -1;
    }
    return FileSystemCalls::write(fd, buffer, size);
}

int StepFailingCalls::rename(const QByteArray& from, const QByteArray& to) const
{
    // failsStep() comes first so that a rename refused by failRenames is still recorded and
    // counted.
    if (failsStep(QStringLiteral("rename ") + QFile::decodeName(from)) || failsRename(from, to)) {
        return -1;
    }
    return FileSystemCalls::rename(from, to);
}

int StepFailingCalls::renameNoReplace(const QByteArray& from, const QByteArray& to) const
{
    if (failsStep(QStringLiteral("move ") + QFile::decodeName(from)) || failsRename(from, to)) {
        return -1;
    }
    return FileSystemCalls::renameNoReplace(from, to);
}

int StepFailingCalls::mkdir(const QByteArray& path, mode_t mode) const
{
    if (failsStep(QStringLiteral("mkdir ") + QFile::decodeName(path)) ||
        (failFolders && failFolders(QFile::decodeName(path)))) {
        // failsStep() has set errno already; this assignment serves the failFolders case.
        errno = m_error;
        return -1;
    }
    return FileSystemCalls::mkdir(path, mode);
}

ssize_t StepFailingCalls::copyFileRange(int input, int output, size_t size) const
{
    if (failsStep(QStringLiteral("copy fd"))) {
        return -1;
    }
    return FileSystemCalls::copyFileRange(input, output, size);
}

int StepFailingCalls::syncfs(int fd) const
{
    if (failsStep(QStringLiteral("syncfs"))) {
        return -1;
    }
    return FileSystemCalls::syncfs(fd);
}

} // namespace jg::test
