#include "JournalCore/Import/ImportFiles.h"

#include "JournalCore/Support/TextUnits.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace jg::ImportFiles {

namespace {

std::optional<QString> normalised(const QString& path)
{
    // A NUL would cut the path short on its way to the system and name
    // something else than was checked.
    if (path.isEmpty() || path.contains(QChar(u'\0'))) {
        return std::nullopt;
    }
    const QString absolute =
        QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
    const std::unique_ptr<char, decltype(&std::free)> resolved(
        ::realpath(QFile::encodeName(absolute).constData(), nullptr), &std::free);
    if (!resolved) {
        return std::nullopt;
    }
    return TextUnits::strictUtf8(resolved.get());
}

QString childPath(const QString& folder, const QString& name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

struct Walk {
    const QSet<QString>& extensions;
    int maxDepth;
    QStringList found;
};

// Lists one folder, given as a descriptor it takes over, and walks its
// subfolders through descriptors opened relative to it, so that nothing
// renamed or replaced by a link while the walk runs leads it elsewhere.
// One descriptor is held per level below the root.
void walkFolder(int folderDescriptor, const QString& folderPath, int depth, Walk& walk)
{
    DIR* folder = ::fdopendir(folderDescriptor);
    if (folder == nullptr) {
        ::close(folderDescriptor);
        return;
    }
    const int descriptor = ::dirfd(folder);
    // A read error ends this folder's listing like its end does.
    while (const dirent* entry = ::readdir(folder)) {
        const char* rawName = entry->d_name;
        if (rawName[0] == '.') {
            continue; // hidden, and "." and ".."
        }
        const std::optional<QString> name = TextUnits::strictUtf8(rawName);
        if (!name) {
            continue;
        }
        // The listing tells most file systems' entry types; only where it
        // does not is the entry asked (an export's media folders hold
        // thousands of files that need no call of their own).
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat info {};
            if (::fstatat(descriptor, rawName, &info, AT_SYMLINK_NOFOLLOW) != 0) {
                continue;
            }
            type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type == DT_DIR) {
            if (*name == u"__MACOSX" || depth + 1 >= walk.maxDepth) {
                continue;
            }
            // O_DIRECTORY fails on anything swapped in that is not a folder
            // before it is opened, so a FIFO cannot block here.
            const int child = ::openat(descriptor, rawName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0) {
                walkFolder(child, childPath(folderPath, *name), depth + 1, walk);
            }
        } else if (type == DT_REG && walk.extensions.contains(extension(*name))) {
            walk.found.append(childPath(folderPath, *name));
        }
    }
    ::closedir(folder);
}

// UTF-8 bytes order like Unicode scalar values, unlike UTF-16 code units
// (QString::compare), which put U+1F600 before U+FF5E. The exact bytes break
// ties between names that are canonically equivalent.
void sortByCanonicalForm(QStringList& paths)
{
    struct Keyed {
        QByteArray canonical;
        QByteArray exact;
        QString path;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(static_cast<size_t>(paths.size()));
    for (QString& path : paths) {
        keyed.push_back(
            {path.normalized(QString::NormalizationForm_C).toUtf8(), path.toUtf8(), std::move(path)});
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return a.canonical != b.canonical ? a.canonical < b.canonical : a.exact < b.exact;
    });
    paths.clear();
    for (Keyed& item : keyed) {
        paths.append(std::move(item.path));
    }
}

} // namespace

QStringList find(const QString& root, const QSet<QString>& extensions, int maxDepth)
{
    if (extensions.isEmpty()) {
        return {};
    }
    const std::optional<QString> base = normalised(root);
    if (!base) {
        return {};
    }
    const int descriptor = ::open(QFile::encodeName(*base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        return {};
    }
    Walk walk{extensions, maxDepth, {}};
    walkFolder(descriptor, *base, 0, walk);
    sortByCanonicalForm(walk.found);
    return walk.found;
}

namespace {

// The normalised `path` when it lies inside the normalised `root` (or is the
// root itself, when `rootCounts`) and what it names is of the wanted kind.
std::optional<QString> normalisedInside(const QString& path, const QString& root, bool rootCounts,
                                        bool (*isWanted)(mode_t))
{
    const std::optional<QString> base = normalised(root);
    const std::optional<QString> candidate = normalised(path);
    if (!base || !candidate) {
        return std::nullopt;
    }
    const QString prefix = base->endsWith(u'/') ? *base : *base + u'/';
    if (!(rootCounts && *candidate == *base) && !candidate->startsWith(prefix)) {
        return std::nullopt;
    }
    // The links are resolved, so this is the thing itself.
    struct stat info {};
    if (::stat(QFile::encodeName(*candidate).constData(), &info) != 0 || !isWanted(info.st_mode)) {
        return std::nullopt;
    }
    return candidate;
}

} // namespace

std::optional<QString> contained(const QString& path, const QString& root)
{
    // Only a regular file can be read to its end: a FIFO would block the
    // import and a device would never end.
    return normalisedInside(path, root, false, [](mode_t mode) { return S_ISREG(mode); });
}

std::optional<QString> containedFolder(const QString& folder, const QString& root)
{
    return normalisedInside(folder, root, true, [](mode_t mode) { return S_ISDIR(mode); });
}

std::optional<QString> containedIn(const QString& containedFolder, const QString& name, const QString& root)
{
    const QString path = childPath(containedFolder, name);
    // A regular file that is no link, named directly in a normalised folder,
    // is its own normalised path; anything else may lead elsewhere.
    struct stat info {};
    if (!name.contains(u'/') && name != u"." && name != u".." && !name.contains(QChar(u'\0')) &&
        ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode)) {
        return path;
    }
    return contained(path, root);
}

namespace {

// The regular file at `path`, opened without blocking and checked before
// anything is read, so a FIFO or a device chosen as an export cannot hang the
// reader. The descriptor is -1 unless the status is `read`.
struct OpenedFile {
    FileBytes::Status status = FileBytes::Status::unreadable;
    int descriptor = -1;
    qint64 size = 0;
};

OpenedFile openRegularFile(const QString& path, qint64 maxBytes)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return {};
    }
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        return {};
    }
    if (info.st_size > maxBytes) {
        ::close(descriptor);
        return {FileBytes::Status::tooLarge};
    }
    return {FileBytes::Status::read, descriptor, qint64(info.st_size)};
}

// The start of the memory page that holds `offset`.
qsizetype pageStart(qsizetype offset)
{
    static const qsizetype pageSize = qsizetype(::sysconf(_SC_PAGESIZE));
    return offset / pageSize * pageSize;
}

} // namespace

FileBytes readFile(const QString& path, qint64 maxBytes)
{
    const OpenedFile opened = openRegularFile(path, maxBytes);
    if (opened.status != FileBytes::Status::read) {
        return {opened.status, {}};
    }
    const int descriptor = opened.descriptor;
    const auto closer = qScopeGuard([descriptor] { ::close(descriptor); });
    constexpr qsizetype chunk = qsizetype(1) << 20;
    QByteArray data;
    data.reserve(qsizetype(opened.size) + chunk);
    for (;;) {
        if (data.size() > maxBytes) {
            return {FileBytes::Status::tooLarge, {}};
        }
        const qsizetype filled = data.size();
        data.resize(filled + chunk);
        const ssize_t got = ::read(descriptor, data.data() + filled, size_t(chunk));
        data.resize(filled + std::max<qsizetype>(got, 0));
        if (got == 0) {
            return {FileBytes::Status::read, std::move(data)};
        }
        if (got < 0 && errno != EINTR) {
            return {};
        }
    }
}

MappedFile::MappedFile(const QString& path, qint64 maxBytes)
{
    const OpenedFile opened = openRegularFile(path, maxBytes);
    m_status = opened.status;
    if (m_status != FileBytes::Status::read) {
        return;
    }
    const int descriptor = opened.descriptor;
    const auto closer = qScopeGuard([descriptor] { ::close(descriptor); });
    if (opened.size == 0) {
        return;
    }
    // The mapping keeps the file's pages, not the descriptor.
    void* address = ::mmap(nullptr, size_t(opened.size), PROT_READ, MAP_PRIVATE, descriptor, 0);
    if (address == MAP_FAILED) {
        m_status = FileBytes::Status::unreadable;
        return;
    }
    ::madvise(address, size_t(opened.size), MADV_SEQUENTIAL);
    m_address = static_cast<const char*>(address);
    m_size = qsizetype(opened.size);
}

MappedFile::~MappedFile()
{
    if (m_address) {
        ::munmap(const_cast<char*>(m_address), size_t(m_size));
    }
}

void MappedFile::release(qsizetype offset)
{
    constexpr qsizetype batch = qsizetype(1) << 20;
    const qsizetype end = pageStart(std::min(offset, m_size));
    if (end - m_released < batch) {
        return;
    }
    // A clean page of a private, read-only mapping is simply dropped; the
    // file still holds it.
    ::madvise(const_cast<char*>(m_address) + m_released, size_t(end - m_released), MADV_DONTNEED);
    m_released = end;
}

void MappedFile::restartAt(qsizetype offset)
{
    m_released = std::min(m_released, pageStart(std::max<qsizetype>(offset, 0)));
}

QString extension(QStringView path)
{
    const QStringView name = path.sliced(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.sliced(dot + 1).toString().toLower();
}

const QSet<QString>& imageExtensions()
{
    static const QSet<QString> extensions{
        QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
        QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("gif"),
        QStringLiteral("webp"), QStringLiteral("tif"),  QStringLiteral("tiff"),
    };
    return extensions;
}

} // namespace jg::ImportFiles
