/*
 * Turns the index into JSON and back, and moves it between memory and its file in the library.
 * read() hands the file's bytes to fromJson() through the JSON coding layer and answers with a
 * fresh index when nothing usable comes of it; save() goes the other way through toJson().
 * Decoding is strict and throws with the path of the offending value, while read() and save() turn
 * such failures into a log line or a plain result.
 */
#include "JournalCore/Import/VoiceMemosIndex.h"

#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Import/ImportIndex.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/Log.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace jg {

namespace {

const QString versionKey = QStringLiteral("version");
const QString foldersKey = QStringLiteral("baselinedFolders");
const QString filesKey = QStringLiteral("files");
const QString entryIDKey = QStringLiteral("entryID");
const QString atKey = QStringLiteral("at");

// Whole seconds in UTC with "Z": the ISO parser alone would also take
// fractions and offsets, which this file never holds.
QDateTime dateFromText(const QString& text, const QString& codingPath)
{
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}Z$"));
    QDateTime date;
    // The pattern checks only the shape; the parser then checks the values. "2024-13-01T00:00:00Z"
    // has the right shape but no such month, so it stays invalid and throws below.
    if (form.match(text).hasMatch()) {
        date = QDateTime::fromString(text, Qt::ISODate);
    }
    if (!date.isValid()) {
        throw JSONCodingError(JSONCodingError::Code::dataCorrupted, codingPath,
                              QStringLiteral("Invalid date: ") + text);
    }
    return date.toUTC();
}

QString textOfDate(const QDateTime& date)
{
    // The change to UTC must come first, since the "Z" is literal text. 10:15:30.750 at +02:00
    // becomes "08:15:30Z", the fraction dropped.
    return date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'"));
}

} // namespace

QJsonObject VoiceMemosIndex::Item::toJson() const
{
    QJsonObject object{{atKey, textOfDate(at)}};
    // Without an entry the key is left out altogether rather than written as null; fromJson()
    // reads it as optional.
    if (entryID) {
        object.insert(entryIDKey, *entryID);
    }
    return object;
}

VoiceMemosIndex::Item VoiceMemosIndex::Item::fromJson(const QJsonObject& object, const QString& codingPath)
{
    const JSONObjectReader reader(object, codingPath);
    Item item;
    item.entryID = reader.optionalString(entryIDKey);
    item.at = dateFromText(reader.requiredString(atKey), reader.pathOf(atKey));
    return item;
}

QString VoiceMemosIndex::key(const QString& name, qint64 size)
{
    // A 2048-byte "Memo.m4a" gets the key "Memo.m4a|2048". These strings are the keys in the saved
    // file, so another form would make recordings already dealt with look new.
    return name + u'|' + QString::number(size);
}

QString VoiceMemosIndex::url(const QString& libraryRoot)
{
    return libraryRoot + u'/' + ImportIndex::folderName + u'/' + fileName;
}

QJsonObject VoiceMemosIndex::toJson() const
{
    QJsonObject items;
    for (auto item = files.cbegin(); item != files.cend(); ++item) {
        items.insert(item.key(), item.value().toJson());
    }
    return {
        {versionKey, version}, {foldersKey, QJsonArray::fromStringList(baselinedFolders)}, {filesKey, items}};
}

VoiceMemosIndex VoiceMemosIndex::fromJson(const QJsonObject& object, const QString& codingPath)
{
    const JSONObjectReader reader(object, codingPath);
    VoiceMemosIndex index;
    index.version = reader.requiredInt(versionKey);
    index.baselinedFolders = reader.requiredStringList(foldersKey);
    const QJsonObject items = reader.requiredObject(filesKey);
    const QString itemsPath = reader.pathOf(filesKey);
    for (auto item = items.constBegin(); item != items.constEnd(); ++item) {
        const QString itemPath = JSONCoding::childPath(itemsPath, item.key());
        // toObject() gives an empty object for any other type, so without this check a stray
        // number would be reported as a missing date instead of a wrong type.
        if (!item.value().isObject()) {
            throw JSONCodingError(JSONCodingError::Code::typeMismatch, itemPath,
                                  QStringLiteral("Expected an object"));
        }
        index.files.insert(item.key(), Item::fromJson(item.value().toObject(), itemPath));
    }
    return index;
}

VoiceMemosIndex VoiceMemosIndex::read(const QString& libraryRoot, const FileSystemCalls& calls)
{
    const QString path = url(libraryRoot);
    // Filled by accept() only when decoding succeeds: a throw comes before the assignment, so a
    // half-read index never gets in here.
    VoiceMemosIndex index;
    // Tells a file whose bytes were refused from one that gave no bytes: only a call of accept()
    // that failed to decode sets it.
    std::optional<QString> rejection;
    const auto accept = [&](const QByteArray& bytes) {
        try {
            index = JSONCoding::decode<VoiceMemosIndex>(bytes);
            return true;
        } catch (const std::exception& error) {
            rejection = QString::fromUtf8(error.what());
            return false;
        }
    };
    try {
        // True means that accept() took the bytes, so the index above holds the decoded content.
        if (DurableFile::readRecoveringBackupBytes(path, accept, calls)) {
            return index;
        }
    } catch (const JournalError&) {
        // Not readable right now: the file stays where it is for a later read.
        return {};
    }
    // Without a rejection there is nothing to move aside. The line is logged only once the move
    // has worked, as it says where the file went.
    if (rejection && DurableFile::quarantine(path, calls)) {
        log(QStringLiteral("journal-this: ") + fileName +
            QStringLiteral(" could not be read and was moved to ") + ImportIndex::folderName + u'/' +
            DurableFile::corruptFolderName + QStringLiteral(": ") + *rejection);
    }
    return {};
}

bool VoiceMemosIndex::save(const QString& libraryRoot, const FileSystemCalls& calls) const
{
    try {
        // Encoding happens before the write is called, so a value that cannot be encoded leaves
        // the file on disk untouched.
        DurableFile::write(JSONCoding::encode(*this), url(libraryRoot), /*keepBackup=*/false, calls);
        return true;
    } catch (const JournalError& error) {
        log(QStringLiteral("journal-this: could not write ") + fileName + QStringLiteral(": ") +
            error.errorDescription());
    } catch (const std::exception& error) {
        log(QStringLiteral("journal-this: could not write ") + fileName + QStringLiteral(": ") +
            QString::fromUtf8(error.what()));
    }
    return false;
}

} // namespace jg
