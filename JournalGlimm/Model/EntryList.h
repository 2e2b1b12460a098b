#pragma once

#include "JournalCore/Entries/Entry.h"

#include <optional>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace jg {

// The published entry list of the open library, newest first, with its
// look-up index, whether the first listing has come in, and which entry is
// selected. Views read it and follow its signals; only the model writes the
// list. Every write leaves the list and its index agreeing before anyone is
// told, so an observer may look entries up while it is told.
class EntryList final : public QObject {
    Q_OBJECT

public:
    using Index = QHash<QString, qsizetype>;

    using QObject::QObject;

    const QList<Entry>& entries() const { return m_entries; }
    bool isLoaded() const { return m_isLoaded; }
    // The listed entry with this id.
    std::optional<Entry> entry(const QString& id) const;
    // Where the entry with this id is listed; none for an id the index does
    // not hold or holds at a position that no longer shows it.
    std::optional<qsizetype> position(const QString& id) const;
    // Every tag in use, the most used first, ties in alphabetical order.
    QStringList allTags() const;

    const std::optional<QString>& selectedID() const { return m_selectedID; }
    void setSelectedID(const std::optional<QString>& id);

    const Index& index() const { return m_index; }
    // Raised by every change of the list: work built from one list checks it
    // before it publishes.
    qint64 generation() const { return m_generation; }

    // MARK: Written by the model

    // A list known to differ from the one shown, with its index.
    void publish(const QList<Entry>& list, const Index& index);
    // A library's first listing, with its index (made where the list was,
    // off the window's thread: hashing 50,000 ids takes a frame or more);
    // tells only when it differs from what shows.
    void publishLoaded(const QList<Entry>& list, const Index& index);
    // The list shown, held otherwise (its texts packed, say): equal to it
    // entry for entry. Taken without telling anyone, since nothing shown
    // changes; work built from the list still sees a new generation.
    void adoptEqual(const QList<Entry>& list);
    // One listed entry changed without leaving its place.
    void replaceAt(qsizetype position, const Entry& entry);
    // Takes the entry with this id off the list; false when none was listed.
    bool remove(const QString& id);
    // Empties the list and hands back what it held.
    QList<Entry> takeAll();
    void setLoaded(bool loaded);

    static Index positions(const QList<Entry>& entries);

signals:
    void entriesChanged();
    void isLoadedChanged();
    void selectedIDChanged();

private:
    friend struct EntryListProbe;

    QList<Entry> m_entries;
    Index m_index;
    qint64 m_generation = 0;
    bool m_isLoaded = false;
    std::optional<QString> m_selectedID;
};

} // namespace jg
