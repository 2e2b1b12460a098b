#include "JournalGlimm/Recording/RecordingFiles.h"

#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Entries/EntryID.h"
#include "JournalCore/Entries/ISO8601.h"
#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Files/FilePath.h"
#include "JournalCore/Files/FileSystemCalls.h"
#include "JournalCore/Files/PrivateFolder.h"
#include "JournalCore/Files/StoragePath.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/Log.h"
#include "JournalCore/Support/RawValues.h"
#include "JournalGlimm/Recording/AudioExport.h"
#include "JournalGlimm/Recording/RecorderError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jg {

namespace {

QString filesWithErrno(const QString& text, int error)
{
    return text + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}

// A regular file mapped read-only into memory. Anything else (a folder, a
// FIFO that would block a plain open, a device) counts as unreadable.
class MappedFile {
public:
    explicit MappedFile(const QString& path)
    {
        const int fd = FileSystemCalls::posix().openRetrying(FilePath::nativePath(path),
                                                             O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
        if (fd < 0) {
            return;
        }
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            return;
        }
        m_size = qint64(info.st_size);
        if (m_size > 0) {
            void* address = ::mmap(nullptr, size_t(m_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (address == MAP_FAILED) {
                ::close(fd);
                return;
            }
            m_address = address;
        }
        ::close(fd);
        m_valid = true;
    }
    ~MappedFile()
    {
        if (m_address != nullptr) {
            ::munmap(m_address, size_t(m_size));
        }
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool isValid() const { return m_valid; }
    QByteArrayView bytes() const
    {
        return m_address == nullptr ? QByteArrayView()
                                    : QByteArrayView(static_cast<const char*>(m_address), m_size);
    }

private:
    void* m_address = nullptr;
    qint64 m_size = 0;
    bool m_valid = false;
};

// The internet date-time form without fractional seconds, as markers store it.
const QRegularExpression& internetDateTimePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(Z|[+-]\d{2}:\d{2})$)"));
    return pattern;
}

QString markerDateText(const QDateTime& instant, const QString& codingPath)
{
    const QDateTime utc = instant.toUTC();
    if (!utc.isValid() || utc.date().year() < 1 || utc.date().year() > 9999) {
        throw JSONCodingError(JSONCodingError::Code::invalidValue, codingPath,
                              QStringLiteral("Invalid date"));
    }
    return QLocale::c().toString(utc, QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

QDateTime markerDate(const JSONObjectReader& reader, const QString& key, const QString& text)
{
    if (internetDateTimePattern().match(text).hasMatch()) {
        if (const auto date = ISO8601::date(text)) {
            return date->toUTC();
        }
    }
    reader.throwCorrupted(key, QStringLiteral("Invalid ISO-8601 date: ") + text);
}

bool isBareName(const QString& name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') &&
           !name.contains(u'\\') && !name.contains(QChar(u'\0'));
}

bool pathExists(const QString& path)
{
    struct stat info {};
    return ::lstat(FilePath::nativePath(path).constData(), &info) == 0;
}

// Bounds the search for a free name in the unrecoverable folder; reaching it
// means something keeps filling the folder, not a real collision.
constexpr int maximumNameCounter = 100000;

struct NameParts {
    QString base;
    QString extension; // without the dot; empty when the name has none
};

NameParts splitName(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot <= 0) {
        return {fileName, QString()};
    }
    return {fileName.left(dot), fileName.mid(dot + 1)};
}

QString numberedName(const NameParts& parts, int counter)
{
    const QString numbered = parts.base + u'-' + QString::number(counter);
    return parts.extension.isEmpty() ? numbered : numbered + u'.' + parts.extension;
}

QString rateText(double rate)
{
    return QLocale::c().toString(rate, 'f', 1);
}

} // namespace

// ---- Names ----

QString RecordingFiles::markerName(const QString& id)
{
    return id + markerSuffix;
}

QString RecordingFiles::joinedName(const QString& id)
{
    return id + QStringLiteral(".joined.aac");
}

QString RecordingFiles::exportedName(const QString& id)
{
    return id + QStringLiteral(".m4a");
}

QString RecordingFiles::cafName(const QString& id)
{
    return id + QStringLiteral(".caf");
}

std::optional<QString> RecordingFiles::idFromMarkerName(const QString& fileName)
{
    if (!fileName.endsWith(markerSuffix)) {
        return std::nullopt;
    }
    const QString id = fileName.chopped(markerSuffix.size());
    if (!EntryID::isValid(id)) {
        return std::nullopt;
    }
    return id;
}

std::optional<QString> RecordingFiles::idFromLeftoverName(const QString& fileName)
{
    const QString suffixes[] = {joinedName(QString()), exportedName(QString()) + AudioExport::partialSuffix};
    for (const QString& suffix : suffixes) {
        if (fileName.endsWith(suffix)) {
            const QString id = fileName.chopped(suffix.size());
            if (EntryID::isValid(id)) {
                return id;
            }
        }
    }
    return std::nullopt;
}

bool RecordingFiles::isSegmentName(const QString& fileName, const QString& id)
{
    return EntryID::isValid(id) && isBareName(fileName) && fileName.startsWith(id + u'.') &&
           fileName.endsWith(QLatin1String(".aac")) && fileName != joinedName(id);
}

qint64 RecordingFiles::partIndex(const QString& fileName, const QString& id)
{
    QString rest = fileName.mid(std::min(fileName.size(), id.size() + 1));
    rest.chop(std::min<qsizetype>(4, rest.size()));
    if (rest.isEmpty()) {
        return 1;
    }
    rest.remove(0, std::min<qsizetype>(4, rest.size()));
    if (rest.isEmpty()) {
        return std::numeric_limits<qint64>::max();
    }
    for (const QChar c : rest) {
        if (c < u'0' || c > u'9') {
            return std::numeric_limits<qint64>::max();
        }
    }
    bool ok = false;
    const qint64 index = rest.toLongLong(&ok);
    return ok ? index : std::numeric_limits<qint64>::max();
}

// ---- Unrecoverable recordings ----

bool RecordingFiles::isRegularFile(const QString& path)
{
    struct stat info {};
    return ::stat(FilePath::nativePath(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

QString RecordingFiles::unrecoverableFolderURL(const QString& recoveryFolder)
{
    return StoragePath::containedURL(recoveryFolder, unrecoverableFolderName);
}

void RecordingFiles::createUnrecoverableFolder(const QString& recoveryFolder)
{
    PrivateFolder::create(unrecoverableFolderURL(recoveryFolder));
}

QString RecordingFiles::freeName(const QString& folder, const QString& fileName)
{
    if (!pathExists(StoragePath::containedURL(folder, fileName))) {
        return fileName;
    }
    const NameParts parts = splitName(fileName);
    for (int counter = 2; counter <= maximumNameCounter; ++counter) {
        const QString candidate = numberedName(parts, counter);
        if (!pathExists(StoragePath::containedURL(folder, candidate))) {
            return candidate;
        }
    }
    throw JournalError::storage(QStringLiteral("No free name for ") + fileName);
}

QString RecordingFiles::moveToUnrecoverable(const QString& recoveryFolder, const QString& itemPath)
{
    const QString name = FilePath::lastComponent(QDir::cleanPath(itemPath));
    const QString source = StoragePath::containedURL(recoveryFolder, name);
    if (source != QDir::cleanPath(itemPath) || name == unrecoverableFolderName) {
        throw JournalError::storage(QStringLiteral("Path escapes its folder: ") + itemPath);
    }
    createUnrecoverableFolder(recoveryFolder);
    const QString destination = unrecoverableFolderURL(recoveryFolder);
    // The no-replace rename settles a race with another writer of the same
    // name; the loop then simply takes the next number.
    for (int attempt = 0; attempt < maximumNameCounter; ++attempt) {
        const QString target = freeName(destination, name);
        const int error = FileSystemCalls::posix().renameNoReplace(
                              FilePath::nativePath(source),
                              FilePath::nativePath(StoragePath::containedURL(destination, target))) == 0
                              ? 0
                              : errno;
        if (error == 0) {
            return target;
        }
        if (error != EEXIST) {
            throw JournalError::storage(filesWithErrno(QStringLiteral("Could not move ") + name, error));
        }
    }
    throw JournalError::storage(QStringLiteral("No free name for ") + name);
}

// ---- Marker ----

namespace {
constexpr RawValueRow<RecordingMarker::State> stateRows[] = {
    {RecordingMarker::State::recording, "recording"},
    {RecordingMarker::State::paused, "paused"},
    {RecordingMarker::State::pausedForSleep, "pausedForSleep"},
    {RecordingMarker::State::deviceLost, "deviceLost"},
    {RecordingMarker::State::interrupted, "interrupted"},
    {RecordingMarker::State::stopping, "stopping"},
    {RecordingMarker::State::exported, "exported"},
};
} // namespace

QString RecordingMarker::rawValue(State state)
{
    return rawValueIn(stateRows, state);
}

std::optional<RecordingMarker::State> RecordingMarker::stateFromRawValue(const QString& raw)
{
    return fromRawValueIn(stateRows, raw);
}

bool RecordingMarker::hasState(State expected) const
{
    return state.has_value() && *state == rawValue(expected);
}

QJsonObject RecordingMarker::toJson() const
{
    JSONObjectWriter writer;
    writer.set(QStringLiteral("id"), id);
    writer.set(QStringLiteral("createdAt"),
               markerDateText(createdAt, writer.pathOf(QStringLiteral("createdAt"))));
    if (segments) {
        writer.set(QStringLiteral("segments"), *segments);
    }
    writer.setDoubleIfPresent(QStringLiteral("elapsed"), elapsed);
    writer.setIfPresent(QStringLiteral("sha256"), sha256);
    writer.setIfPresent(QStringLiteral("state"), state);
    if (updatedAt) {
        writer.set(QStringLiteral("updatedAt"),
                   markerDateText(*updatedAt, writer.pathOf(QStringLiteral("updatedAt"))));
    }
    return writer.object();
}

RecordingMarker RecordingMarker::fromJson(const QJsonObject& object, const QString& codingPath)
{
    const JSONObjectReader reader(object, codingPath);
    RecordingMarker marker;
    marker.id = reader.requiredString(QStringLiteral("id"));
    // The id becomes file names in the recovery folder: only an entry id will do.
    if (!EntryID::isValid(marker.id)) {
        reader.throwCorrupted(QStringLiteral("id"), QStringLiteral("Invalid recording id"));
    }
    marker.createdAt =
        markerDate(reader, QStringLiteral("createdAt"), reader.requiredString(QStringLiteral("createdAt")));
    marker.segments = reader.optionalStringList(QStringLiteral("segments"));
    marker.elapsed = reader.optionalDouble(QStringLiteral("elapsed"));
    marker.state = reader.optionalString(QStringLiteral("state"));
    marker.sha256 = reader.optionalString(QStringLiteral("sha256"));
    if (const auto updated = reader.optionalString(QStringLiteral("updatedAt"))) {
        marker.updatedAt = markerDate(reader, QStringLiteral("updatedAt"), *updated);
    }
    return marker;
}

QByteArray RecordingMarker::encoded() const
{
    // QJsonObject keeps its keys sorted, so the compact form is the sorted one line.
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

RecordingMarker RecordingMarker::decode(const QByteArray& data)
{
    return fromJson(JSONCoding::sharedDecoder().decodeObject(data));
}

void RecordingMarker::write(const QString& path) const
{
    // Encoded first, so an encoding error leaves the old marker untouched.
    const QByteArray data = encoded();
    DurableFile::write(data, path, false);
}

RecordingMarker RecordingMarker::read(const QString& markerPath)
{
    QFile file(markerPath);
    if (!RecordingFiles::isRegularFile(markerPath) || !file.open(QIODevice::ReadOnly)) {
        throw JournalError::storage(QStringLiteral("Could not read ") + FilePath::lastComponent(markerPath));
    }
    // A marker is one short line; anything far larger is not one.
    constexpr qint64 maximumMarkerBytes = 1024 * 1024;
    if (file.size() > maximumMarkerBytes) {
        throw JSONCodingError(JSONCodingError::Code::dataCorrupted, QString(),
                              QStringLiteral("Marker too large: ") + FilePath::lastComponent(markerPath));
    }
    RecordingMarker marker = decode(file.readAll());
    if (RecordingFiles::idFromMarkerName(FilePath::lastComponent(markerPath)) != marker.id) {
        throw JSONCodingError(JSONCodingError::Code::dataCorrupted, QStringLiteral("id"),
                              QStringLiteral("Marker id does not match its file name: ") +
                                  FilePath::lastComponent(markerPath));
    }
    return marker;
}

QString RecordingMarker::segmentName(const QString& id, int index)
{
    if (index <= 1) {
        return id + QStringLiteral(".aac");
    }
    return id + QStringLiteral(".part") + QString::number(index) + QStringLiteral(".aac");
}

QStringList RecordingMarker::audioFiles(const QString& folder, const QString& id,
                                        const std::optional<QStringList>& listed)
{
    if (!EntryID::isValid(id)) {
        return {};
    }
    QStringList found;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (RecordingFiles::isSegmentName(name, id)) {
            found.append(name);
        }
    }
    std::stable_sort(found.begin(), found.end(), [&id](const QString& a, const QString& b) {
        return RecordingFiles::partIndex(a, id) < RecordingFiles::partIndex(b, id);
    });

    // The marker's list decides the order of the segments it knows; a name
    // listed twice is still played once.
    QStringList names;
    QSet<QString> seen;
    const auto add = [&](const QString& name) {
        if (RecordingFiles::isSegmentName(name, id) && !seen.contains(name)) {
            seen.insert(name);
            names.append(name);
        }
    };
    for (const QString& name : listed.value_or(QStringList())) {
        add(name);
    }
    for (const QString& name : found) {
        add(name);
    }

    QStringList files;
    for (const QString& name : names) {
        const QString path = StoragePath::containedURL(folder, name);
        if (RecordingFiles::isRegularFile(path)) {
            files.append(path);
        }
    }
    if (files.isEmpty()) {
        const QString caf = StoragePath::containedURL(folder, RecordingFiles::cafName(id));
        if (RecordingFiles::isRegularFile(caf)) {
            files.append(caf);
        }
    }
    return files;
}

// ---- ADTS ----

namespace {

constexpr qint64 headerLength = 7;

// The length of the valid frame at `offset`, or 0 when none starts there.
qint64 frameLengthAt(QByteArrayView data, qint64 offset, int* sampleRateIndex = nullptr)
{
    const qint64 n = data.size();
    if (offset + headerLength > n) {
        return 0;
    }
    const auto byte = [&](qint64 i) {
        return quint8(data[offset + i]);
    };
    if (byte(0) != 0xFF || (byte(1) & 0xF6) != 0xF0) {
        return 0;
    }
    const int rateIndex = (byte(2) >> 2) & 0x0F;
    if (rateIndex > 12) {
        return 0;
    }
    const bool protectionAbsent = (byte(1) & 0x01) != 0;
    const qint64 length = (qint64(byte(3) & 0x03) << 11) | (qint64(byte(4)) << 3) | (qint64(byte(5)) >> 5);
    if (length < (protectionAbsent ? 8 : 10) || offset + length > n) {
        return 0;
    }
    if (sampleRateIndex != nullptr) {
        *sampleRateIndex = rateIndex;
    }
    return length;
}

} // namespace

ADTS::Scan ADTS::scan(QByteArrayView data)
{
    Scan result;
    result.totalBytes = data.size();
    int rateIndex = 0;
    qint64 offset = 0;
    qint64 length = frameLengthAt(data, 0, &rateIndex);
    if (length == 0) {
        return result;
    }
    result.sampleRate = sampleRates[size_t(rateIndex)];
    // Every accepted length is at least 8, so the walk always moves forward.
    while (length > 0) {
        ++result.frames;
        offset += length;
        length = frameLengthAt(data, offset);
    }
    result.validBytes = offset;
    return result;
}

std::optional<ADTS::Scan> ADTS::scanFile(const QString& path)
{
    const MappedFile file(path);
    if (!file.isValid()) {
        return std::nullopt;
    }
    return scan(file.bytes());
}

double ADTS::duration(const Scan& scan)
{
    if (scan.frames <= 0 || scan.sampleRate <= 0) {
        return 0;
    }
    return double(scan.frames) * samplesPerFrame / scan.sampleRate;
}

ADTS::Scan ADTS::join(const QStringList& paths, const QString& output)
{
    ::unlink(FilePath::nativePath(output).constData());
    const FileSystemCalls& calls = FileSystemCalls::posix();
    const int fd = calls.openRetrying(FilePath::nativePath(output),
                                      O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw RecorderError::exportFailed();
    }
    Scan total;
    try {
        for (const QString& path : paths) {
            const MappedFile file(path);
            if (!file.isValid()) {
                continue;
            }
            const Scan part = scan(file.bytes());
            if (part.frames == 0) {
                continue;
            }
            const QString name = FilePath::lastComponent(path);
            if (total.sampleRate == 0) {
                total.sampleRate = part.sampleRate;
            } else if (part.sampleRate != total.sampleRate) {
                log(QStringLiteral("adts: ") + name + QStringLiteral(" is ") + rateText(part.sampleRate) +
                    QStringLiteral(" Hz, not ") + rateText(total.sampleRate) + QStringLiteral(" Hz"));
            }
            if (part.validBytes < part.totalBytes) {
                log(QStringLiteral("adts: ") + name + QStringLiteral(": dropped ") +
                    QString::number(part.totalBytes - part.validBytes) + QStringLiteral(" cut-off byte(s)"));
            }
            if (const int error = calls.writeAll(fd, file.bytes().first(part.validBytes)); error != 0) {
                throw JournalError::storage(filesWithErrno(
                    QStringLiteral("Could not write ") + FilePath::lastComponent(output), error));
            }
            total.frames += part.frames;
            total.validBytes += part.validBytes;
        }
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    total.totalBytes = total.validBytes;
    return total;
}

} // namespace jg
