/*
 * The digest comes from FileDigest, which reads the content; the size comes from the file's
 * metadata, without opening it.
 */
#include "JournalServices/Speech/AudioFileInfo.h"

#include "JournalCore/Files/FileDigest.h"
#include "JournalCore/Support/JournalError.h"

#include <cerrno>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace jg::AudioFileInfo {

QString sha256(const QString& fileURL)
{
    return FileDigest::sha256(fileURL);
}

qint64 byteSize(const QString& fileURL)
{
    struct stat info = {};
    // stat follows symbolic links, so a link gives its target's size.
    if (::stat(QFile::encodeName(fileURL).constData(), &info) != 0) {
        throw JournalError::storage(QStringLiteral("Could not read the size of ") +
                                    QFileInfo(fileURL).fileName() + ": " + qt_error_string(errno));
    }
    return qint64(info.st_size);
}

} // namespace jg::AudioFileInfo
