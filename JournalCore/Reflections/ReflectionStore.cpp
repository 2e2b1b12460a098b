/*
 * Keeps each weekly reflection as a JSON record with a Markdown copy, and reads only the JSON
 * back. Ids become file names, so the saving methods throw for a malformed one and load returns
 * nothing, while read relies on its callers having checked. Saving a generated reflection first
 * reads the stored record, derives the next one from it and then goes through the plain save.
 * Listing works from file names, and all() then loads each record and leaves out those that fail.
 */
#include "JournalCore/Reflections/ReflectionStore.h"

#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Reflections/ReflectionMarkdown.h"
#include "JournalCore/Reflections/ReflectionWeek.h"
#include "JournalCore/Support/JournalError.h"

#include <algorithm>
#include <QDir>
#include <QFileInfo>

namespace jg {

namespace {

const QString jsonSuffix = QStringLiteral(".json");

// Checks the form only: 2021-W53 passes although that year has 52 weeks.
bool isWellFormed(const QString& id)
{
    return ReflectionWeek::components(id).has_value();
}

void requireWellFormed(const QString& id)
{
    if (!isWellFormed(id)) {
        throw JournalError::storage(QStringLiteral("Invalid reflection id: ") + id);
    }
}

bool reflectionHoldsControl(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() < 0x20 || c == u'\x7f'; });
}

Reflection decode(const QByteArray& bytes)
{
    // Checked before parsing; exactly 1,048,576 bytes still pass.
    if (bytes.size() > ReflectionStore::maxFileBytes) {
        throw JournalError::storage(QStringLiteral("The reflection file is too large"));
    }
    return Reflection::fromJson(JSONCoding::decoder().decodeObject(bytes));
}

} // namespace

ReflectionStore::ReflectionStore(const QString& libraryRoot)
    : m_folderURL(QDir(libraryRoot).filePath(QString(folderName)))
{
}

QString ReflectionStore::jsonURL(const QString& id) const
{
    return QDir(m_folderURL).filePath(id + jsonSuffix);
}

QString ReflectionStore::markdownURL(const QString& id) const
{
    return QDir(m_folderURL).filePath(id + QStringLiteral(".md"));
}

void ReflectionStore::save(const Reflection& reflection) const
{
    requireWellFormed(reflection.id);
    // Encoded ahead of both writes, so an exception here leaves the two files as they were.
    const QByteArray json = JSONCoding::encoder().encode(reflection.toJson());
    DurableFile::write(json, jsonURL(reflection.id), false);
    DurableFile::write(ReflectionMarkdown::render(reflection).toUtf8(), markdownURL(reflection.id), false);
}

Reflection ReflectionStore::saveGenerated(const Reflection& reflection, const QDateTime& now) const
{
    requireWellFormed(reflection.id);
    const std::optional<Reflection> stored = read(reflection.id);
    const QString path = jsonURL(reflection.id);
    if (!stored && QFileInfo::exists(path)) {
        // The only copy of the week's earlier reflection: kept aside, never
        // written over.
        if (!DurableFile::quarantine(path) && QFileInfo::exists(path)) {
            // Reached only while the file is still in place; if it vanished meanwhile, nothing is
            // left to write over and the save goes on.
            throw JournalError::storage(QStringLiteral("Could not move aside the unreadable reflection ") +
                                        reflection.id);
        }
    }
    const Reflection result = reflection.replacing(stored, now);
    save(result);
    return result;
}

std::optional<Reflection> ReflectionStore::read(const QString& id) const
{
    const std::function<Reflection(const QByteArray&)> decoding = decode;
    // A file of another week, or one with control characters in its days, is
    // not this week's record.
    const std::function<bool(const Reflection&)> validate = [&id](const Reflection& record) {
        return record.id == id && !reflectionHoldsControl(record.weekStart) &&
               !reflectionHoldsControl(record.weekEnd);
    };
    return DurableFile::readRecoveringBackup<Reflection>(jsonURL(id), decoding, validate);
}

std::optional<Reflection> ReflectionStore::load(const QString& id) const
{
    if (!isWellFormed(id)) {
        return std::nullopt;
    }
    try {
        // A storage error ends here as nothing, so one bad file does not stop all(); saveGenerated
        // calls read directly because it must see that error.
        return read(id);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QStringList ReflectionStore::storedIDs() const
{
    const QDir folder(m_folderURL);
    if (!folder.exists()) {
        return {};
    }
    QStringList stems;
    // Unsorted is enough: all() sorts the records itself and ids() builds a set.
    const QStringList names = folder.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString& name : names) {
        if (!name.endsWith(jsonSuffix, Qt::CaseSensitive) || DurableFile::isTemporaryName(name)) {
            continue;
        }
        // "2026-W53.json" gives "2026-W53"; "notes.json" gives "notes", which the check below
        // drops.
        const QString stem = name.chopped(jsonSuffix.size());
        if (isWellFormed(stem)) {
            stems.append(stem);
        }
    }
    return stems;
}

QList<Reflection> ReflectionStore::all() const
{
    QList<Reflection> records;
    for (const QString& id : storedIDs()) {
        if (std::optional<Reflection> record = load(id)) {
            records.append(std::move(*record));
        }
    }
    // Year and week have fixed widths, so text order is time order: "2027-W01" sorts ahead of
    // "2026-W53", and that ahead of "2026-W09".
    std::sort(records.begin(), records.end(),
              [](const Reflection& a, const Reflection& b) { return a.id > b.id; });
    return records;
}

QSet<QString> ReflectionStore::ids() const
{
    // Held in a variable so both iterators come from one list. A week whose file does not load
    // still counts here, unlike in all().
    const QStringList stems = storedIDs();
    return QSet<QString>(stems.cbegin(), stems.cend());
}

} // namespace jg
