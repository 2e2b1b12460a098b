#include "JournalCore/Library/MediaIntents.h"

#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Files/PrivateFolder.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/Log.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QUuid>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace jg {

// MARK: - MediaIntent

QJsonObject MediaIntent::toJson() const
{
    JSONObjectWriter writer;
    writer.set(QStringLiteral("entryId"), entryID);
    writer.set(QStringLiteral("operation"), operation);
    writer.set(QStringLiteral("files"), files);
    return writer.object();
}

MediaIntent MediaIntent::fromJson(const QJsonObject& object, const QString& codingPath)
{
    const JSONObjectReader reader(object, codingPath);
    return MediaIntent{reader.requiredString(QStringLiteral("entryId")),
                       reader.requiredString(QStringLiteral("operation")),
                       reader.requiredStringList(QStringLiteral("files"))};
}

// MARK: - Notes held by this process

namespace {

// The notes of work in progress in this process, by path. Several stores of
// one process may have the same library open, each with its own lock: the
// clean-up of one must not take another's note for a leftover.
struct HeldNotes {
    std::mutex lock;
    QSet<QString> paths;
};

HeldNotes& heldNotes()
{
    static HeldNotes held;
    return held;
}

void hold(const QString& path)
{
    const std::lock_guard guard(heldNotes().lock);
    heldNotes().paths.insert(path);
}

void letGo(const QString& path)
{
    const std::lock_guard guard(heldNotes().lock);
    heldNotes().paths.remove(path);
}

bool isHeld(const QString& path)
{
    const std::lock_guard guard(heldNotes().lock);
    return heldNotes().paths.contains(path);
}

constexpr QLatin1String noteSuffix{".json"};

} // namespace

MediaIntents::Note::Note(QString path) : m_path(std::move(path))
{
    hold(m_path);
}

MediaIntents::Note::~Note()
{
    release();
}

MediaIntents::Note::Note(Note&& other) noexcept : m_path(std::exchange(other.m_path, QString())) {}

MediaIntents::Note& MediaIntents::Note::operator=(Note&& other) noexcept
{
    if (this != &other) {
        release();
        m_path = std::exchange(other.m_path, QString());
    }
    return *this;
}

void MediaIntents::Note::release()
{
    if (!m_path.isEmpty()) {
        letGo(m_path);
        m_path.clear();
    }
}

void MediaIntents::Note::clear()
{
    if (m_path.isEmpty()) {
        return;
    }
    // Not flushed: a note that comes back after a power loss names files the
    // record settles, and the next opening only finds them agreeing.
    discard(m_path);
    release();
}

// MARK: - MediaIntents

MediaIntents::MediaIntents(QString folder, const FileSystemCalls& calls)
    : m_folder(std::move(folder)), m_calls(&calls)
{
}

MediaIntents::Note MediaIntents::note(const MediaIntent& intent) const
{
    PrivateFolder::create(m_folder, *m_calls);
    const QString path = m_folder + u'/' + intent.entryID + u'.' +
                         QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + noteSuffix;
    // Held before it exists, so no clean-up of this process ever sees it unheld.
    Note note(path);
    DurableFile::write(JSONCoding::encode(intent), path, false, *m_calls);
    return note;
}

QList<MediaIntents::Pending> MediaIntents::pending() const
{
    QList<Pending> found;
    const QStringList names = QDir(m_folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : names) {
        // A note cut off while it was written never had its files written.
        if (!name.endsWith(noteSuffix) || name.startsWith(u'.')) {
            continue;
        }
        const QString path = m_folder + u'/' + name;
        if (isHeld(path)) {
            continue;
        }
        QFile file(path);
        struct stat info {};
        if (!file.open(QIODevice::ReadOnly) || ::fstat(file.handle(), &info) != 0) {
            continue;
        }
        try {
            found.append(Pending{path, JSONCoding::decode<MediaIntent>(file.readAll()),
                                 qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1'000'000});
        } catch (const JSONCodingError&) {
            log(QStringLiteral("store: an unreadable note of an unfinished media write is left alone: ") +
                name);
        }
    }
    return found;
}

void MediaIntents::discard(const QString& path)
{
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
        log(QStringLiteral("store: a note of a finished media write stays until the next opening: ") +
            qt_error_string(errno));
    }
}

} // namespace jg
