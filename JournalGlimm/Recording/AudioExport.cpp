#include "JournalGlimm/Recording/AudioExport.h"

#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Files/FilePath.h"
#include "JournalCore/Media/MediaModule.h"
#include "JournalCore/Support/CrashPoint.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/Log.h"
#include "JournalGlimm/Recording/RecorderError.h"
#include "JournalGlimm/Recording/RecordingFiles.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <memory>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace jg {

namespace {

bool hasAACExtension(const QString& path)
{
    return QFileInfo(path).suffix().toLower() == u"aac";
}

// ---- Files ----

// Flushes a written file's bytes to disk.
bool flushFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool flushed = ::fsync(fd) == 0;
    ::close(fd);
    return flushed;
}

void removeFile(const QString& path)
{
    ::unlink(QFile::encodeName(path).constData());
}

// Deletes a file when the scope ends, whatever the outcome.
class RemoveOnExit {
public:
    explicit RemoveOnExit(QString path) : m_path(std::move(path)) {}
    ~RemoveOnExit() { removeFile(m_path); }
    RemoveOnExit(const RemoveOnExit&) = delete;
    RemoveOnExit& operator=(const RemoveOnExit&) = delete;

private:
    QString m_path;
};

using Written = MediaCodecs::Written;

} // namespace

AudioExport::Exported AudioExport::exportM4A(const QString& source, const QString& destination)
{
    const MediaCodecs& codecs = MediaModule::codecs();
    codecs.beginWork();
    const bool adts = hasAACExtension(source);
    std::optional<ADTS::Scan> scan;
    if (adts) {
        // Only whole frames go into the file: a segment with a cut-off tail is
        // left to the joiner, which drops the tail and says so.
        scan = ADTS::scanFile(source);
        if (!scan || scan->frames == 0 || scan->validBytes != scan->totalBytes) {
            throw RecorderError::exportFailed();
        }
    }
    // The file is written beside its destination and renamed into place only
    // once it is on disk and reads back, so the destination never holds a
    // partial or unreadable M4A, and an earlier file there survives a failure.
    const QString partial = partialPath(destination);
    const RemoveOnExit cleanup(partial);
    const auto verified = [&](const std::optional<Written>& written) {
        return written && flushFile(partial) && codecs.readsBack(partial, *written);
    };
    // Copying keeps the recorded frames bit for bit, so it goes first;
    // re-encoding is the way out for audio that cannot be copied (another
    // codec, or AAC the copy cannot carry). Each attempt starts afresh.
    removeFile(partial);
    std::optional<Written> written = codecs.remux(source, partial, adts);
    if (written && scan && written->packets != scan->frames) {
        written.reset();
    }
    bool reencoded = false;
    if (!verified(written)) {
        removeFile(partial);
        written = codecs.reencode(source, partial, adts);
        reencoded = true;
        if (!verified(written)) {
            throw RecorderError::exportFailed();
        }
    }
    CrashPoint::reached("export.partial-written");
    if (::rename(QFile::encodeName(partial).constData(), QFile::encodeName(destination).constData()) != 0) {
        throw RecorderError::exportFailed();
    }
    DurableFile::flushFolder(FilePath::absoluteParentFolder(destination));
    CrashPoint::reached("export.renamed");
    return {written->duration(), false, reencoded};
}

AudioExport::Exported AudioExport::exportRecording(const QStringList& segments, const QString& joinedPath,
                                                   const QString& output, bool joinAlways)
{
    if (segments.isEmpty()) {
        throw RecorderError::exportFailed();
    }
    QStringList aac;
    for (const QString& segment : segments) {
        if (hasAACExtension(segment)) {
            aac.append(segment);
        }
    }
    const bool direct = aac.isEmpty() || (segments.size() == 1 && aac.size() == 1 && !joinAlways);
    if (direct) {
        try {
            return exportM4A(segments.first(), output);
        } catch (const std::exception&) {
            if (aac.isEmpty()) {
                throw;
            }
            log(QStringLiteral("export: direct export failed; joining frames and retrying"));
        }
    }
    const ADTS::Scan joined = ADTS::join(aac, joinedPath);
    const RemoveOnExit cleanup(joinedPath);
    CrashPoint::reached("export.joined");
    if (joined.frames == 0) {
        throw RecorderError::exportFailed();
    }
    Exported exported = exportM4A(joinedPath, output);
    exported.joined = true;
    return exported;
}

QString AudioExport::partialPath(const QString& destination)
{
    return destination + partialSuffix;
}

namespace {

// The playing time of a container's audio track, through the codecs' module;
// nothing when the file or the module cannot be read.
std::optional<double> probedContainerDuration(const QString& path, bool needsDecoder)
{
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() == 0) {
        return std::nullopt;
    }
    try {
        const MediaCodecs& codecs = MediaModule::codecs();
        codecs.beginWork();
        return codecs.containerDuration(path, needsDecoder);
    } catch (const JournalError&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<double> AudioExport::duration(const QString& path)
{
    if (hasAACExtension(path)) {
        if (const auto scan = ADTS::scanFile(path); scan && scan->frames > 0) {
            return ADTS::duration(*scan);
        }
    }
    return probedContainerDuration(path, false);
}

bool AudioExport::isReadable(const QString& path)
{
    if (hasAACExtension(path)) {
        const auto scan = ADTS::scanFile(path);
        return scan && scan->frames > 0;
    }
    const std::optional<double> seconds = probedContainerDuration(path, true);
    return seconds.has_value() && *seconds > 0;
}

} // namespace jg
