#include "JournalCore/Import/ImportIndex.h"

#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Files/LibraryFiles.h"
#include "JournalCore/Import/ImportIndexJournal.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/Log.h"

#include <QDir>
#include <QFileInfo>
#include <string_view>

namespace jg {

namespace {

const QString schemaVersionKey = QStringLiteral("schemaVersion");
const QString itemsKey = QStringLiteral("items");

ImportProblem unreadableProblem(const QString& detail)
{
    log(QStringLiteral("import: the import index could not be read: ") + detail);
    return ImportProblem{ImportProblemKind::indexUnreadable, QString(), detail};
}

QString corruptFolder(const QString& indexPath)
{
    return QFileInfo(indexPath).path() + u'/' + DurableFile::corruptFolderName;
}

// Whether a damaged index was set aside before: with no index left beside it,
// the entries recorded in it are still in the library, and an import would
// make them again.
bool holdsSetAsideIndex(const QString& indexPath)
{
    const QString prefix = QString(ImportIndex::fileName) + u'.';
    const QStringList names = QDir(corruptFolder(indexPath)).entryList(QDir::Files | QDir::Hidden);
    return std::any_of(names.cbegin(), names.cend(), [&](const QString& name) {
        return name.startsWith(prefix) && name.endsWith(QStringLiteral(".corrupt"));
    });
}

// The store's clean-up after a crash looks through the index's folder by its
// own name for it.
static_assert(std::string_view(ImportIndex::folderName.data(), ImportIndex::folderName.size()) ==
              std::string_view(EntryStore::importsFolderName.data(), EntryStore::importsFolderName.size()));

} // namespace

QString ImportIndex::url(const EntryStore& store)
{
    return store.rootURL() + u'/' + folderName + u'/' + fileName;
}

namespace {

ImportIndexLoad loadFile(const EntryStore& store, const FileSystemCalls& calls)
{
    const QString path = ImportIndex::url(store);
    const QString backup = DurableFile::backupURL(path);
    ImportIndex index;
    QStringList rejections;
    const auto accept = [&](const QByteArray& bytes) {
        try {
            index = JSONCoding::decode<ImportIndex>(bytes);
            return true;
        } catch (const std::exception& error) {
            rejections.append(QString::fromUtf8(error.what()));
            return false;
        }
    };
    try {
        if (DurableFile::readRecoveringBackupBytes(path, accept, calls)) {
            return {index, std::nullopt};
        }
    } catch (const JournalError& error) {
        // Not readable right now (permissions, I/O): never an empty index,
        // and nothing is moved, so the file is still there once it can be
        // read again.
        return {ImportIndex{}, unreadableProblem(error.errorDescription())};
    }

    // Neither copy decodes. A damaged file left in place would become the
    // backup at the next save and hide the good one for ever: set both aside.
    bool setAside = false;
    for (const QString& damaged : {path, backup}) {
        if (LibraryFiles::pathExists(damaged) && DurableFile::quarantine(damaged, calls)) {
            setAside = true;
        }
    }
    if (setAside) {
        return {ImportIndex{},
                unreadableProblem(QStringLiteral("it is damaged and was moved to ") +
                                  ImportIndex::folderName + u'/' + DurableFile::corruptFolderName + ": " +
                                  rejections.join(QStringLiteral("; ")))};
    }
    if (holdsSetAsideIndex(path)) {
        return {ImportIndex{},
                unreadableProblem(QStringLiteral("an earlier copy was damaged and lies in ") +
                                  ImportIndex::folderName + u'/' + DurableFile::corruptFolderName)};
    }
    return {ImportIndex{}, std::nullopt};
}

} // namespace

ImportIndexLoad ImportIndex::load(const EntryStore& store, const FileSystemCalls& calls)
{
    ImportIndexLoad loaded = loadFile(store, calls);
    QList<ImportIndexJournal::Record> records;
    try {
        records = ImportIndexJournal::read(store, calls);
    } catch (const JournalError& error) {
        if (!loaded.problem) {
            loaded.problem = unreadableProblem(error.errorDescription());
        }
        return loaded;
    }
    // Newer than the file: a key the journal names again was imported again
    // after its first entry went.
    for (const ImportIndexJournal::Record& record : records) {
        if (store.exists(record.entryID)) {
            loaded.index.items.insert(record.key, record.entryID);
        }
    }
    loaded.journalRecords = records.size();
    return loaded;
}

void ImportIndex::save(const EntryStore& store, const FileSystemCalls& calls) const
{
    DurableFile::write(JSONCoding::encode(*this), url(store), true, calls);
}

std::optional<QString> ImportIndex::importedEntryID(const QString& key, const EntryStore& store) const
{
    const auto found = items.constFind(key);
    if (found == items.cend() || !store.exists(*found)) {
        return std::nullopt;
    }
    return *found;
}

QJsonObject ImportIndex::toJson() const
{
    QJsonObject itemsObject;
    for (auto it = items.cbegin(); it != items.cend(); ++it) {
        itemsObject.insert(it.key(), it.value());
    }
    JSONObjectWriter writer;
    writer.set(schemaVersionKey, schemaVersion);
    writer.set(itemsKey, itemsObject);
    return writer.object();
}

ImportIndex ImportIndex::fromJson(const QJsonObject& object, const QString& codingPath)
{
    const JSONObjectReader reader(object, codingPath);
    ImportIndex index;
    index.schemaVersion = reader.requiredInt(schemaVersionKey);
    const JSONObjectReader itemsReader(reader.requiredObject(itemsKey), reader.pathOf(itemsKey));
    for (auto it = itemsReader.object().constBegin(); it != itemsReader.object().constEnd(); ++it) {
        index.items.insert(it.key(), itemsReader.requiredString(it.key()));
    }
    return index;
}

} // namespace jg
