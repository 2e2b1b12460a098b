/*
 * Packs a folder's path and its device and inode numbers into compact JSON, and later checks them
 * against what is on disk. The path decides where to look; the numbers only tell whether the
 * stored bytes are still current. A folder that was moved is therefore not followed to its new
 * place.
 */
#include "JournalGlimm/Settings/FolderBookmark.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <sys/stat.h>

namespace jg::FolderBookmark {

namespace {

const QString pathKey = QStringLiteral("path");
const QString deviceKey = QStringLiteral("device");
const QString inodeKey = QStringLiteral("inode");

struct Identity {
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const Identity&) const = default;
};

// Absent for a missing path, a failed stat and anything that is not a directory. stat follows
// symbolic links, so a link to a folder gets the identity of its target.
std::optional<Identity> identityOf(const QString& path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return std::nullopt;
    }
    return Identity{quint64(info.st_dev), quint64(info.st_ino)};
}

// Device and inode numbers may use all 64 bits, past what a JSON number
// holds exactly, so they are stored as decimal text.
QByteArray encode(const QString& path, const Identity& identity)
{
    const QJsonObject object{
        {pathKey, path},
        {deviceKey, QString::number(identity.device)},
        {inodeKey, QString::number(identity.inode)},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<quint64> number(const QJsonObject& object, const QString& key)
{
    bool ok = false;
    // A missing member, or one held as a JSON number, becomes empty text here, which does not
    // parse, so it counts as absent.
    const quint64 value = object.value(key).toString().toULongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

} // namespace

std::optional<QByteArray> make(const QString& path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const std::optional<Identity> identity = identityOf(absolute);
    if (!identity) {
        return std::nullopt;
    }
    return encode(absolute, *identity);
}

std::optional<Resolution> resolve(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    const QString path = object.value(pathKey).toString();
    // A relative path would depend on the working folder of the current launch.
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) {
        return std::nullopt;
    }
    const std::optional<Identity> current = identityOf(path);
    if (!current) {
        return std::nullopt;
    }
    const std::optional<quint64> device = number(object, deviceKey);
    const std::optional<quint64> inode = number(object, inodeKey);
    // If the folder was deleted and made again, a stored inode 41 may now be 57: the path still
    // resolves, but with fresh bytes holding 57. Missing numbers take the same way.
    if (device && inode && Identity{*device, *inode} == *current) {
        return Resolution{path, std::nullopt};
    }
    return Resolution{path, encode(path, *current)};
}

bool startAccessing(const QString& path)
{
    Q_UNUSED(path);
    return true;
}

void stopAccessing(const QString& path)
{
    Q_UNUSED(path);
}

} // namespace jg::FolderBookmark
