/*
 * Decodes the *.json files directly inside a folder, without entering subfolders; a folder with no
 * match gives an empty list, and one unreadable file abandons the entries read so far.
 */
#include "EntryFolder.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

namespace jg::EntryFolder {

QList<Entry> read(const QString& folder)
{
    QList<Entry> entries;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            throw std::runtime_error("cannot read " + file.fileName().toStdString());
        }
        entries.append(JSONCoding::decode<Entry>(file.readAll()));
    }
    return entries;
}

} // namespace jg::EntryFolder
