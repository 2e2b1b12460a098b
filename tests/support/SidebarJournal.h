#pragma once

#include "JournalCore/Entries/Entry.h"

#include <optional>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace jg::test {

// Small journals for the sidebar's tests and renders, written relative to a
// moment so that "today" and "last month" mean what they say.
namespace SidebarJournal {

struct Spec {
    // How long before the moment the entry was made.
    qint64 secondsBefore = 0;
    QString title;
    EntrySource source = EntrySource::voice;
    double duration = 60;
    PipelineStage stage = PipelineStage::done;
    std::optional<QString> mood;
    QStringList tags;
    std::optional<QString> client;
    QString text = QStringLiteral("Walked to the river and back.");
};

constexpr qint64 minute = 60;
constexpr qint64 hour = 3600;
constexpr qint64 day = 24 * hour;

// The entries, newest first as the store lists them; ids follow the store's
// pattern from the creation time.
QList<Entry> entries(const QList<Spec>& specs, const QDateTime& now);
// Writes the entries into the library folder.
void write(const QString& library, const QList<Entry>& entries);

// A journal of a few days: today, yesterday and last month; voice and typed;
// done, failed and still transcribing; with moods, tags and an origin.
QList<Spec> sample();

} // namespace SidebarJournal

} // namespace jg::test
