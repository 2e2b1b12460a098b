#include "JournalCore/Files/ScratchSweep.h"

#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Files/LibraryFiles.h"
#include "JournalCore/Files/PrivateScratch.h"
#include "JournalCore/Files/ScratchLock.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/Log.h"

#include <cerrno>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <sys/stat.h>
#include <unistd.h>

namespace jg::ScratchSweep {

namespace {

constexpr qsizetype uuidLength = 36;

const Kind* kindOf(const QString& name)
{
    for (const Kind& kind : kinds) {
        if (name.startsWith(kind.prefix)) {
            return &kind;
        }
    }
    return nullptr;
}

bool removeQuietly(const QString& path)
{
    try {
        LibraryFiles::removeFolderIfPresent(path);
        return true;
    } catch (const JournalError& error) {
        log(QStringLiteral("scratch: could not remove a leftover: ") + error.errorDescription());
        return false;
    }
}

std::optional<qint64> modifiedSecondsSinceEpoch(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        return std::nullopt;
    }
    return qint64(info.st_mtim.tv_sec);
}

// One sweep through the scratch folder. The locks of owners found dead are
// kept until the end, so that no item of theirs can be judged twice, and
// their lock files go last: an item whose owner's lock file is gone is an
// item of a dead owner too.
class Sweep {
public:
    Sweep(QString folder, const QDateTime& now) : m_folder(std::move(folder)), m_now(now) {}
    ~Sweep()
    {
        for (auto it = m_deadOwners.cbegin(); it != m_deadOwners.cend(); ++it) {
            if (*it >= 0) {
                ::unlink(QFile::encodeName(PrivateScratch::ownerLockURL(m_folder, it.key())).constData());
                ::close(*it);
            }
        }
    }

    Sweep(const Sweep&) = delete;
    Sweep& operator=(const Sweep&) = delete;

    int run()
    {
        const QStringList names =
            QDir(m_folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& name : names) {
            // The hidden form of an item is judged by the item it is written
            // for, and goes when that item's owner is gone.
            const std::optional<QString> itemName = itemOfTemporary(name);
            const Kind* kind = kindOf(itemName.value_or(name));
            if (kind == nullptr) {
                continue;
            }
            const bool ownerGone = [&] {
                switch (kind->ownership) {
                case Ownership::lockBeside:
                    return lockedItemGone(itemName.value_or(name));
                case Ownership::ownerMark:
                    return markedItemGone(itemName.value_or(name), *kind);
                case Ownership::unmarked:
                    return unmarkedItemGone(name);
                }
                return false;
            }();
            if (ownerGone && (itemName || kind->ownership != Ownership::lockBeside) &&
                removeQuietly(m_folder + u'/' + name)) {
                ++m_removed;
            }
        }
        sweepOwnerLocks();
        return m_removed;
    }

private:
    // A folder and its lock file count as one item; either may be missing.
    // The first name of an item that is met removes both when the item's
    // work is gone; the verdict holds for its other names.
    bool lockedItemGone(const QString& name)
    {
        const QString stem =
            name.endsWith(ScratchLock::suffix) ? name.chopped(ScratchLock::suffix.size()) : name;
        if (const auto known = m_lockedItemsGone.constFind(stem); known != m_lockedItemsGone.cend()) {
            return *known;
        }
        const QString item = m_folder + u'/' + stem;
        const QString lockPath = item + ScratchLock::suffix;
        const int descriptor = ScratchLock::takeIfFree(lockPath);
        if (descriptor < 0 && errno != ENOENT) {
            // Held by work that is still going, or not ours to judge.
            m_lockedItemsGone.insert(stem, false);
            return false;
        }
        m_lockedItemsGone.insert(stem, true);
        // Work creates its lock file before its folder and removes it after,
        // so a folder without one belongs to no live work.
        if (removeQuietly(item)) {
            ++m_removed;
        }
        if (descriptor >= 0) {
            ::unlink(QFile::encodeName(lockPath).constData());
            ::close(descriptor);
        }
        return true;
    }

    bool markedItemGone(const QString& name, const Kind& kind)
    {
        const std::optional<QString> owner =
            PrivateScratch::ownerOf(QStringView(name).mid(kind.prefix.size()));
        // A name without a mark was made before owners were marked: no
        // running process can own it.
        return !owner || !isAlive(*owner);
    }

    bool unmarkedItemGone(const QString& name) const
    {
        const std::optional<qint64> modified = modifiedSecondsSinceEpoch(m_folder + u'/' + name);
        return modified && m_now.toSecsSinceEpoch() - *modified >= unmarkedLifetimeSeconds;
    }

    bool isAlive(const QString& owner)
    {
        if (m_liveOwners.contains(owner)) {
            return true;
        }
        if (m_deadOwners.contains(owner)) {
            return false;
        }
        const int descriptor = ScratchLock::takeIfFree(PrivateScratch::ownerLockURL(m_folder, owner));
        if (descriptor < 0 && errno != ENOENT) {
            m_liveOwners.insert(owner);
            return true;
        }
        m_deadOwners.insert(owner, descriptor);
        return false;
    }

    // Lock files of owners that are gone, whether or not they left anything.
    void sweepOwnerLocks()
    {
        const QString owners = m_folder + u'/' + PrivateScratch::ownersFolderName;
        for (const QString& name : QDir(owners).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (name.endsWith(ScratchLock::suffix)) {
                isAlive(name.chopped(ScratchLock::suffix.size()));
            }
        }
    }

    QString m_folder;
    QDateTime m_now;
    QSet<QString> m_liveOwners;
    QHash<QString, bool> m_lockedItemsGone; // by the item's name without ".lock"
    QHash<QString, int> m_deadOwners; // owner id to the descriptor holding its lock, -1 without a lock file
    int m_removed = 0;
};

} // namespace

std::optional<QString> itemOfTemporary(const QString& name)
{
    if (std::optional<QString> target = DurableFile::targetOfTemporaryName(name)) {
        return target;
    }
    const qsizetype placedNameStart = placementTemporaryPrefix.size() + uuidLength + 1;
    if (name.startsWith(placementTemporaryPrefix) && name.size() > placedNameStart &&
        name.at(placedNameStart - 1) == u'-') {
        return name.mid(placedNameStart);
    }
    return std::nullopt;
}

int sweepStale(const QDateTime& now)
{
    QString folder;
    try {
        folder = PrivateScratch::folder();
    } catch (const JournalError& error) {
        log(QStringLiteral("scratch: could not look for leftovers: ") + error.errorDescription());
        return 0;
    }
    const int removed = Sweep(folder, now).run();
    if (removed > 0) {
        log(QStringLiteral("scratch: removed what earlier runs left: ") + QString::number(removed));
    }
    return removed;
}

} // namespace jg::ScratchSweep
