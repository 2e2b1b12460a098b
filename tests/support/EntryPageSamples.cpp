/*
 * Builds the sample entries for entry page tests and puts them into a model. base fills the fields
 * they share, the builders lay their own texts over it, and nothing reaches the library until add
 * stores the entry. Functions that write through the store reload the model's list afterwards, so
 * that list and library agree when they return.
 */
#include "EntryPageSamples.h"

#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Model/AppModel.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QStringList>

namespace jg::test::EntryPageSamples {

namespace {

// One instant serves as creation, update and pipeline time. The stage starts as done, so a builder
// of an unfinished entry must override it, as processing does.
Entry base(const QString& id, const QDateTime& createdAt, EntrySource source)
{
    Entry entry;
    entry.id = id;
    entry.createdAt = createdAt;
    entry.updatedAt = createdAt;
    entry.revision = 1;
    entry.source = source;
    entry.client = QStringLiteral("mac");
    entry.pipeline.stage = PipelineStage::done;
    entry.pipeline.updatedAt = createdAt;
    return entry;
}

} // namespace

Entry voiceDone(const QString& id, const QDateTime& createdAt)
{
    Entry entry = base(id, createdAt, EntrySource::voice);
    entry.title = QStringLiteral("A slow morning by the river");
    // In seconds: 4 * 60 + 7 = 247.
    entry.duration = 247;
    entry.language = QStringLiteral("en");
    entry.transcript.raw = QStringLiteral("so um I walked down to the river this morning and it was it was "
                                          "really quiet the fog was still on the "
                                          "water and I sat on the bench for a while");
    // The tidy text holds sentences that the raw one lacks, so a test can tell which is on show,
    // and its blank line makes two paragraphs.
    entry.transcript.tidy = QStringLiteral("I walked down to the river this morning. It was really quiet; "
                                           "the fog still lay on the water, and I sat "
                                           "on the bench for a while.\n\nOn the way back I bought bread from "
                                           "the corner bakery and thought about the "
                                           "week ahead.");
    entry.tags = {QStringLiteral("walk"), QStringLiteral("morning")};
    entry.mood = QStringLiteral("calm");
    return entry;
}

Entry typed(const QString& id, const QDateTime& createdAt)
{
    Entry entry = base(id, createdAt, EntrySource::text);
    entry.title = QStringLiteral("Notes before the meeting");
    entry.transcript.raw = QStringLiteral("Three things to bring up: the garden budget, the new schedule, "
                                          "and who waters the plants in August.");
    entry.transcript.provider = QStringLiteral("typed");
    entry.tags = {QStringLiteral("work")};
    return entry;
}

Entry longEntry(const QString& id, const QDateTime& createdAt)
{
    // Only the title, text, summary and tags are set anew; the source and the "typed" provider
    // come from typed.
    Entry entry = typed(id, createdAt);
    entry.title = QStringLiteral("A long Sunday");
    QStringList sentences;
    // The sentence has 22 words, so twelve of them make 264, all in one paragraph.
    for (int day = 0; day < 12; ++day) {
        sentences.append(QStringLiteral(
            "We walked along the old canal path, stopped for coffee at the lock keeper's cottage and talked "
            "about nothing much at all."));
    }
    entry.transcript.raw = sentences.join(u' ');
    entry.summary = QStringLiteral(
        "A slow Sunday spent walking the canal path with friends, stopping for coffee at the lock keeper's "
        "cottage, talking about small things and noticing how the light changed over the water as the "
        "afternoon went on.");
    entry.tags = {QStringLiteral("sunday"), QStringLiteral("friends"), QStringLiteral("canal")};
    return entry;
}

Entry processing(const QString& id, const QDateTime& createdAt)
{
    Entry entry = base(id, createdAt, EntrySource::voice);
    // The length is already set although the title and transcript are left at their defaults.
    entry.duration = 83;
    entry.pipeline.stage = PipelineStage::transcribing;
    return entry;
}

// The entry is taken by value, so `adjust` changes this copy and not the caller's. An empty
// `adjust` is skipped because calling an empty std::function throws.
Entry add(AppModel& model, Entry entry, const std::function<void(Entry&)>& adjust)
{
    if (adjust) {
        adjust(entry);
    }
    const Entry stored = model.store()->create(entry);
    model.reloadEntries();
    return stored;
}

Entry addFullVoiceEntry(AppModel& model, const QString& id, const QDateTime& createdAt,
                        const QString& photoFolder)
{
    Entry entry = voiceDone(id, createdAt);
    QStringList paragraphs;
    for (int at = 0; at < 14; ++at) {
        paragraphs.append(
            QStringLiteral("The path along the river was quiet this morning, and the light on the "
                           "water kept changing as the clouds moved over the hills."));
    }
    entry.transcript.tidy = paragraphs.join(QStringLiteral("\n\n"));
    // Zero bytes give the file a known size but no playable sound. The size in AudioInfo comes
    // from the same array, so the record matches what is written below.
    const QByteArray recording(2048, '\0');
    entry.audio = AudioInfo{QStringLiteral("audio.m4a"), recording.size(), std::nullopt};
    const Entry stored = add(model, entry);
    // QFile creates a file but not its folder, so this comes after add, and it uses the id and
    // file name of the entry as stored.
    QFile audio(model.store()->entryFolderURL(stored.id) + QLatin1Char('/') + stored.audio->fileName);
    if (audio.open(QIODevice::WriteOnly)) {
        audio.write(recording);
    }
    const struct {
        QSize size;
        QColor color;
    } photos[] = {{{1600, 1200}, QColor(120, 150, 110)},
                  {{900, 1200}, QColor(200, 160, 110)},
                  {{1200, 1200}, QColor(110, 140, 190)}};
    for (const auto& photo : photos) {
        QImage image(photo.size, QImage::Format_RGB32);
        image.fill(photo.color);
        // The width is all that tells the file names apart, so each size in the table needs its
        // own width or a later photo would overwrite an earlier one.
        const QString path = photoFolder + QStringLiteral("/photo-%1.jpg").arg(photo.size.width());
        image.save(path, "JPEG", 85);
        model.store()->addAttachment(path, stored.id, std::nullopt, QStringLiteral("image"), createdAt);
    }
    // The photos were attached after the reload inside add, so the list needs another. The result
    // is then read from the model, because `stored` dates from before the photos.
    model.reloadEntries();
    return *model.entry(stored.id);
}

void addSummary(AppModel& model, const QString& id)
{
    // Changes the entry the library holds for this id, so it has to be stored before this is
    // called.
    model.store()->change(id, [](Entry& changed) {
        changed.summary = QStringLiteral(
            "A quiet walk along the river at dawn, watching the light change on the water as the clouds "
            "moved over the hills, and a few thoughts about the week ahead.");
        return true;
    });
    model.reloadEntries();
}

} // namespace jg::test::EntryPageSamples
