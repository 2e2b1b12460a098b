#pragma once

#include "JournalCore/Entries/Entry.h"

#include <functional>
#include <QDateTime>
#include <QString>

namespace jg {
class AppModel;
}

namespace jg::test::EntryPageSamples {

// The entries the entry page is tested and rendered with, made at
// `createdAt` and told apart by `id` (a valid entry id such as
// "2025-03-14_090000_abcde").

// A finished voice entry of 4:07 with a title, a tidied text that reads
// differently from its transcript, two tags, a mood and English.
Entry voiceDone(const QString& id, const QDateTime& createdAt);
// A finished typed entry with its text as typed and one tag.
Entry typed(const QString& id, const QDateTime& createdAt);
// A finished typed entry of more than 120 words with a long summary.
Entry longEntry(const QString& id, const QDateTime& createdAt);
// A voice entry being transcribed, without a title or text yet.
Entry processing(const QString& id, const QDateTime& createdAt);

// A finished voice entry whose text runs over many paragraphs, with its
// recording on disk and three photos (made in `photoFolder` and copied into
// the entry), stored and loaded as `add` does.
Entry addFullVoiceEntry(AppModel& model, const QString& id, const QDateTime& createdAt,
                        const QString& photoFolder);
// Gives that entry its summary, stored and loaded: more details than the
// card has room for above the text at the window's default size.
void addSummary(AppModel& model, const QString& id);

// Stores the entry (changed by `adjust` first) in the model's library and
// loads it into the model's list; returns it as stored.
Entry add(AppModel& model, Entry entry, const std::function<void(Entry&)>& adjust = {});

} // namespace jg::test::EntryPageSamples
