#pragma once

#include "JournalGlimm/Foundation/SerialQueue.h"

#include <memory>
#include <optional>
#include <QByteArray>
#include <QDateTime>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace jg {

// A typed key-value store of user preferences, kept as one JSON file. Unlike
// an INI file it keeps the type of each value: Booleans, integers, floating
// numbers, texts, byte strings, instants, lists and dictionaries read back as
// what was written. Byte strings and instants are stored as one-member
// objects {"$data": base64} and {"$date": ISO-8601}.
//
// Reads come from memory. Every write changes memory at once and is saved in
// the background, coalesced, with a durable write (the GUI thread never waits
// on an fsync); `flush` waits for the file. All operations are thread-safe.
//
// The process has one standard store, which every component asks for its
// preferences: the user's own file in the XDG config folder, or, when the
// program runs with an alternate library, the store inside that library
// (preference isolation replaces it before anything else reads it).
class PreferencesStore {
public:
    // Opens the store kept in `filePath`, creating its folder (user-only) when
    // missing. A file that does not parse falls back to its backup; when
    // neither reads, it is moved aside into quarantine and the store starts
    // empty. Throws JournalError::storage when the folder cannot be made or
    // is not a folder, or the file cannot be read for another reason.
    static std::shared_ptr<PreferencesStore> open(const QString& filePath);

    // The process's standard store; made on first use from `userFilePath()`
    // unless one was installed before. Never fails: when the user's file
    // cannot be read the store works in memory and leaves the file alone.
    static std::shared_ptr<PreferencesStore> standard();
    // Makes `store` the standard store for every later request.
    static void replaceStandard(std::shared_ptr<PreferencesStore> store);
    // "<XDG config folder>/JournalGlimm/preferences.json".
    static QString userFilePath();

    ~PreferencesStore();

    PreferencesStore(const PreferencesStore&) = delete;
    PreferencesStore& operator=(const PreferencesStore&) = delete;

    const QString& filePath() const { return m_filePath; }

    // Whether the key holds any value.
    bool contains(const QString& key) const;
    std::optional<QVariant> value(const QString& key) const;
    // Each typed reading gives a value only when the stored one has that type.
    std::optional<QString> string(const QString& key) const;
    std::optional<bool> boolean(const QString& key) const;
    std::optional<qint64> integer(const QString& key) const;
    // Integers read as numbers too.
    std::optional<double> number(const QString& key) const;
    std::optional<QByteArray> data(const QString& key) const;
    std::optional<QDateTime> date(const QString& key) const;
    std::optional<QStringList> stringList(const QString& key) const;
    // The lenient Boolean reading: a Boolean as it is, a number when not
    // zero, a text "true" or "yes" (any case) or a non-zero integer text;
    // anything else, a missing key included, is false.
    bool boolReading(const QString& key) const;
    // Every key and value.
    QVariantMap dictionary() const;

    void setBool(const QString& key, bool value);
    void setInteger(const QString& key, qint64 value);
    // A non-finite number cannot be stored; the key is left as it was.
    void setNumber(const QString& key, double value);
    void setString(const QString& key, const QString& value);
    void setData(const QString& key, const QByteArray& value);
    void setDate(const QString& key, const QDateTime& value);
    void setStringList(const QString& key, const QStringList& value);
    // Any of the types above, or a list or dictionary of them. A value of
    // another type (or an invalid one) is refused: the key is left as it was.
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);

    // Returns when every change made before it is in the file.
    void flush();

private:
    PreferencesStore(QString filePath, QVariantMap values, bool writable);
    static std::shared_ptr<PreferencesStore> openUserStore();

    void store(const QString& key, std::optional<QVariant> value);
    void save();

    const QString m_filePath;
    // False when the file could not be read: writing would replace what the
    // user has with what this run happens to set.
    const bool m_writable;
    mutable QMutex m_mutex;
    QVariantMap m_values;
    bool m_dirty = false;
    // Last, so it stops (after saving) before the state it uses goes away.
    SerialQueue m_writer;
};

} // namespace jg
