/*
 * Holds preferences as a map in memory and mirrors it to a JSON file. Typed setters bring a value
 * to one canonical form, store changes the map under m_mutex and posts a save, and save copies the
 * map and writes it without the lock, so readers see a change before it is on disk. Typed getters
 * read the map and do not convert, apart from number and boolReading. The process-wide store sits
 * in a slot under standardMutex, opened on first use unless replaced earlier, and is flushed at
 * exit.
 */
#include "JournalGlimm/Settings/PreferencesStore.h"

#include "JournalCore/Entries/ISO8601.h"
#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Files/PrivateFolder.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/Log.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QStandardPaths>

namespace jg {

namespace {

// JSON has no type for bytes or dates, so each is wrapped in an object with one tagged member: the
// bytes of "hi" become {"$data":"aGk="}.
const QString dataTag = QStringLiteral("$data");
const QString dateTag = QStringLiteral("$date");

// The one in-memory form of each stored type, so that equal values compare
// equal whatever type the caller handed in.
std::optional<QVariant> canonical(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return QVariant(value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return QVariant(qlonglong(value.toLongLong()));
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // Integers are kept as signed 64-bit values. 9223372036854775807 is the largest accepted;
        // one more is refused instead of wrapping to a negative number.
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max())) {
            return std::nullopt;
        }
        return QVariant(qlonglong(value.toLongLong()));
    case QMetaType::Float:
    case QMetaType::Double: {
        const double number = value.toDouble();
        // JSON cannot express infinity or NaN.
        if (!std::isfinite(number)) {
            return std::nullopt;
        }
        return QVariant(number);
    }
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return value;
    case QMetaType::QDateTime: {
        const QDateTime instant = value.toDateTime();
        if (!instant.isValid()) {
            return std::nullopt;
        }
        // Kept in UTC, so the same instant given in two time zones is stored alike.
        return QVariant(instant.toUTC());
    }
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        QVariantList items;
        for (const QVariant& item : value.toList()) {
            std::optional<QVariant> converted = canonical(item);
            // One item that cannot be stored refuses the whole list, however deeply nested, so a
            // list is not saved with gaps. Maps follow the same rule.
            if (!converted) {
                return std::nullopt;
            }
            items.append(*converted);
        }
        return QVariant(items);
    }
    case QMetaType::QVariantMap: {
        QVariantMap members;
        const QVariantMap source = value.toMap();
        for (auto it = source.cbegin(); it != source.cend(); ++it) {
            std::optional<QVariant> converted = canonical(it.value());
            if (!converted) {
                return std::nullopt;
            }
            members.insert(it.key(), *converted);
        }
        return QVariant(members);
    }
    // Also reached by an invalid QVariant, so an empty value cannot be stored; remove is the way
    // to clear a key.
    default:
        return std::nullopt;
    }
}

// A canonical value as stored in the file.
QJsonValue toJson(const QVariant& value)
{
    // Handles just the types that canonical and fromJson produce. A type added to one of the three
    // functions needs a branch in the others, or it is written as null and reads back as absent.
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::LongLong:
        return qint64(value.toLongLong());
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QByteArray:
        return QJsonObject{{dataTag, QString::fromLatin1(value.toByteArray().toBase64())}};
    case QMetaType::QDateTime:
        return QJsonObject{{dateTag, JSONCoding::dateValue(value.toDateTime())}};
    case QMetaType::QVariantList: {
        QJsonArray items;
        for (const QVariant& item : value.toList()) {
            items.append(toJson(item));
        }
        return items;
    }
    case QMetaType::QVariantMap: {
        QJsonObject members;
        const QVariantMap source = value.toMap();
        for (auto it = source.cbegin(); it != source.cend(); ++it) {
            members.insert(it.key(), toJson(it.value()));
        }
        return members;
    }
    default:
        return QJsonValue();
    }
}

// A stored value as held in memory; JSON null reads as absent.
std::optional<QVariant> fromJson(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return QVariant(value.toBool());
    case QJsonValue::Double: {
        // The parser keeps integers that fit 64 bits as integers.
        const QVariant number = value.toVariant();
        if (number.typeId() == QMetaType::LongLong) {
            return number;
        }
        // Fractions such as 2.5 come here, as do whole numbers too large for 64 bits, which lose
        // exactness.
        return QVariant(value.toDouble());
    }
    case QJsonValue::String:
        return QVariant(value.toString());
    case QJsonValue::Array: {
        QVariantList items;
        for (const QJsonValue& item : value.toArray()) {
            // Null items are dropped and the rest close up: [1, null, 2] reads as two items.
            if (std::optional<QVariant> converted = fromJson(item)) {
                items.append(*converted);
            }
        }
        return QVariant(items);
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        // Only an object whose single member is the tag, holding text, is unwrapped. With a second
        // member beside it, the object reads as an ordinary map.
        if (object.size() == 1 && object.value(dataTag).isString()) {
            return QVariant(QByteArray::fromBase64(object.value(dataTag).toString().toLatin1()));
        }
        if (object.size() == 1 && object.value(dateTag).isString()) {
            if (const std::optional<QDateTime> instant = ISO8601::date(object.value(dateTag).toString())) {
                return QVariant(*instant);
            }
            // A date that does not parse counts as absent, not as a map holding the tag.
            return std::nullopt;
        }
        QVariantMap members;
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            if (std::optional<QVariant> converted = fromJson(it.value())) {
                members.insert(it.key(), *converted);
            }
        }
        return QVariant(members);
    }
    default:
        return std::nullopt;
    }
}

QVariantMap decodeFile(const QByteArray& bytes)
{
    const QJsonObject object = JSONCoding::sharedDecoder().decodeObject(bytes);
    QVariantMap values;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        // An entry that reads as absent is left out without failing the file. Since save writes
        // only the map, such an entry is gone from the file after the next save.
        if (std::optional<QVariant> value = fromJson(it.value())) {
            values.insert(it.key(), *value);
        }
    }
    return values;
}

QString fileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

QMutex standardMutex;
std::shared_ptr<PreferencesStore>& standardSlot()
{
    // Never destroyed: at exit the handler below saves what is pending while
    // the store is still whole.
    static auto* slot = new std::shared_ptr<PreferencesStore>();
    return *slot;
}

void registerExitSave()
{
    // The static's initialiser runs once even when threads race, so the handler is registered a
    // single time however often this is called.
    static const bool registered = [] {
        // Called before atexit on purpose: exit work runs in reverse order, so a static built by
        // this call is still alive when the handler encodes the last save.
        JSONCoding::sharedEncoder();
        std::atexit([] {
            std::shared_ptr<PreferencesStore> store;
            {
                QMutexLocker lock(&standardMutex);
                // Copies the pointer and releases the mutex before flushing, so the file write
                // does not run under standardMutex. The copy also keeps the store alive meanwhile.
                store = standardSlot();
            }
            if (store) {
                store->flush();
            }
        });
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace

PreferencesStore::PreferencesStore(QString filePath, QVariantMap values, bool writable)
    : m_filePath(std::move(filePath)), m_writable(writable), m_values(std::move(values)),
      m_writer(QStringLiteral("preferences"))
{
}

PreferencesStore::~PreferencesStore()
{
    // Posted saves hold a bare `this`, so the writer is stopped before the members they use go
    // away.
    m_writer.stop();
}

std::shared_ptr<PreferencesStore> PreferencesStore::open(const QString& filePath)
{
    // Fixed once here, so a later change of the working folder does not send saves elsewhere.
    const QString absolute = QFileInfo(filePath).absoluteFilePath();
    const QString folder = QFileInfo(absolute).absolutePath();
    if (const auto failure = PrivateFolder::tryCreate(folder)) {
        throw JournalError::storage(QStringLiteral("Could not create the preferences folder ") + folder);
    }
    const auto decode = [](const QByteArray& bytes) {
        return decodeFile(bytes);
    };
    std::optional<QVariantMap> values = DurableFile::readRecoveringBackup<QVariantMap>(absolute, decode);
    if (!values) {
        // Neither the file nor its backup reads. The bad bytes are kept aside,
        // never overwritten by the next save.
        if (const std::optional<QString> moved = DurableFile::quarantine(absolute)) {
            // Logs the file name alone, not the folder it lies in.
            log(QStringLiteral("preferences: ") + fileName(absolute) +
                QStringLiteral(" could not be read; moved aside, starting empty"));
        }
        values = QVariantMap();
    }
    return std::shared_ptr<PreferencesStore>(new PreferencesStore(absolute, std::move(*values), true));
}

QString PreferencesStore::userFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/JournalGlimm/preferences.json");
}

std::shared_ptr<PreferencesStore> PreferencesStore::openUserStore()
{
    const QString path = userFilePath();
    try {
        return open(path);
    } catch (const JournalError& error) {
        log(QStringLiteral("preferences: ") + error.errorDescription() +
            QStringLiteral("; this run keeps its preferences in memory"));
    }
    // Writable is false, so changes stay in the map and store never posts a save for this path.
    return std::shared_ptr<PreferencesStore>(new PreferencesStore(path, {}, false));
}

std::shared_ptr<PreferencesStore> PreferencesStore::standard()
{
    // Held while the store is opened, so two first callers get the same one. QMutex is not
    // recursive: nothing that runs during the opening may call standard().
    QMutexLocker lock(&standardMutex);
    std::shared_ptr<PreferencesStore>& slot = standardSlot();
    if (!slot) {
        registerExitSave();
        slot = openUserStore();
    }
    return slot;
}

void PreferencesStore::replaceStandard(std::shared_ptr<PreferencesStore> store)
{
    QMutexLocker lock(&standardMutex);
    registerExitSave();
    // Code that already holds the earlier store keeps using it; only later calls to standard() get
    // the new one. If the slot had the last reference, the old store is destroyed here, with the
    // mutex held.
    standardSlot() = std::move(store);
}

bool PreferencesStore::contains(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.contains(key);
}

std::optional<QVariant> PreferencesStore::value(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    const auto found = m_values.constFind(key);
    if (found == m_values.cend()) {
        return std::nullopt;
    }
    // The copy is made while the lock is still held, so a later change to the map does not affect
    // the caller.
    return *found;
}

namespace {
// Demands the exact stored type, as QVariant would otherwise convert. The text "5" is therefore
// absent when read as an integer, and the integer 1 is absent when read as a boolean.
template <class T> std::optional<T> typed(const std::optional<QVariant>& value, QMetaType::Type type)
{
    if (!value || value->typeId() != type) {
        return std::nullopt;
    }
    return value->value<T>();
}
} // namespace

std::optional<QString> PreferencesStore::string(const QString& key) const
{
    return typed<QString>(value(key), QMetaType::QString);
}

std::optional<bool> PreferencesStore::boolean(const QString& key) const
{
    return typed<bool>(value(key), QMetaType::Bool);
}

std::optional<qint64> PreferencesStore::integer(const QString& key) const
{
    return typed<qlonglong>(value(key), QMetaType::LongLong);
}

std::optional<double> PreferencesStore::number(const QString& key) const
{
    const std::optional<QVariant> stored = value(key);
    // A whole number such as 16.0 may be written as 16 and come back from the file as an integer,
    // so both forms are accepted.
    if (stored && stored->typeId() == QMetaType::LongLong) {
        return double(stored->toLongLong());
    }
    return typed<double>(stored, QMetaType::Double);
}

std::optional<QByteArray> PreferencesStore::data(const QString& key) const
{
    return typed<QByteArray>(value(key), QMetaType::QByteArray);
}

std::optional<QDateTime> PreferencesStore::date(const QString& key) const
{
    return typed<QDateTime>(value(key), QMetaType::QDateTime);
}

std::optional<QStringList> PreferencesStore::stringList(const QString& key) const
{
    const std::optional<QVariant> stored = value(key);
    if (!stored || stored->typeId() != QMetaType::QVariantList) {
        return std::nullopt;
    }
    QStringList texts;
    for (const QVariant& item : stored->toList()) {
        // A single item that is not text makes the whole list absent. An empty list is still
        // present, as an empty result.
        if (item.typeId() != QMetaType::QString) {
            return std::nullopt;
        }
        texts.append(item.toString());
    }
    return texts;
}

// The lenient reading, for values that may have been stored as another type. Unlike boolean, it
// cannot tell an unset key from false.
bool PreferencesStore::boolReading(const QString& key) const
{
    const std::optional<QVariant> stored = value(key);
    if (!stored) {
        return false;
    }
    switch (stored->typeId()) {
    case QMetaType::Bool:
        return stored->toBool();
    case QMetaType::LongLong:
        return stored->toLongLong() != 0;
    case QMetaType::Double:
        return stored->toDouble() != 0;
    case QMetaType::QString: {
        // " Yes " and "1" read as true; "0", "on" and "1.5" read as false, since only "true",
        // "yes" and nonzero whole numbers count.
        const QString text = stored->toString().trimmed();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
            text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0) {
            return true;
        }
        bool isNumber = false;
        const qint64 number = text.toLongLong(&isNumber);
        return isNumber && number != 0;
    }
    default:
        return false;
    }
}

QVariantMap PreferencesStore::dictionary() const
{
    QMutexLocker lock(&m_mutex);
    return m_values;
}

void PreferencesStore::setBool(const QString& key, bool value)
{
    // Goes straight to store because a bool is already canonical. The integer, text and bytes
    // setters do the same.
    store(key, QVariant(value));
}

void PreferencesStore::setInteger(const QString& key, qint64 value)
{
    store(key, QVariant(qlonglong(value)));
}

void PreferencesStore::setNumber(const QString& key, double value)
{
    // Goes through setValue because a double may be NaN or infinite and must be checked first.
    setValue(key, QVariant(value));
}

void PreferencesStore::setString(const QString& key, const QString& value)
{
    store(key, QVariant(value));
}

void PreferencesStore::setData(const QString& key, const QByteArray& value)
{
    store(key, QVariant(value));
}

void PreferencesStore::setDate(const QString& key, const QDateTime& value)
{
    setValue(key, QVariant(value));
}

void PreferencesStore::setStringList(const QString& key, const QStringList& value)
{
    // canonical turns the string list into a QVariantList, the type that stringList looks for.
    setValue(key, QVariant(value));
}

void PreferencesStore::setValue(const QString& key, const QVariant& value)
{
    std::optional<QVariant> converted = canonical(value);
    if (!converted) {
        log(QStringLiteral("preferences: refused a value of type ") +
            QString::fromLatin1(value.typeName() ? value.typeName() : "invalid") + QStringLiteral(" for ") +
            key);
        // A refused value leaves the key's earlier value in place. The log line names the type and
        // the key but not the value.
        return;
    }
    store(key, std::move(converted));
}

void PreferencesStore::remove(const QString& key)
{
    store(key, std::nullopt);
}

// The single way into the map after opening: an absent value removes the key. Values must be
// canonical already, because toJson writes other types as null.
void PreferencesStore::store(const QString& key, std::optional<QVariant> value)
{
    {
        QMutexLocker lock(&m_mutex);
        if (value) {
            m_values.insert(key, std::move(*value));
        } else {
            m_values.remove(key);
        }
        if (!m_writable) {
            return;
        }
        m_dirty = true;
    }
    // Posted after m_mutex is released, because save takes the same mutex.
    m_writer.post([this] { save(); });
}

void PreferencesStore::save()
{
    QVariantMap snapshot;
    {
        QMutexLocker lock(&m_mutex);
        // Every change posts its own save. When three changes are made before the first save runs,
        // that one writes all three and the other two return here.
        if (!m_dirty) {
            return;
        }
        // Cleared in the same lock as the copy and before the write, so a change made during the
        // write sets the flag again and its own save still finds work.
        m_dirty = false;
        snapshot = m_values;
    }
    QJsonObject object;
    for (auto it = snapshot.cbegin(); it != snapshot.cend(); ++it) {
        object.insert(it.key(), toJson(it.value()));
    }
    try {
        DurableFile::write(JSONCoding::sharedEncoder().encode(object), m_filePath, true);
    } catch (const JournalError& error) {
        log(QStringLiteral("preferences: could not save ") + fileName(m_filePath) + QStringLiteral(": ") +
            error.errorDescription());
        QMutexLocker lock(&m_mutex);
        // The changes are still only in memory, so the flag goes back up and the next save that
        // runs writes the whole map, these changes included.
        m_dirty = true;
    } catch (const std::exception& error) {
        log(QStringLiteral("preferences: could not save ") + fileName(m_filePath) + QStringLiteral(": ") +
            QString::fromUtf8(error.what()));
        QMutexLocker lock(&m_mutex);
        m_dirty = true;
    }
}

void PreferencesStore::flush()
{
    // Waits on the writer and posts nothing new, so it covers the saves that store has already
    // queued.
    m_writer.sync();
}

} // namespace jg
