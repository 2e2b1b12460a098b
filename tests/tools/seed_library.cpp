// seed_library DIR [--count N]: a small finished library for the self-test
// runs, made anew each time so its dates fall in the current week and month.
// Ten entries, all done (nothing waits for or starts the pipeline): voice
// entries with three seconds of generated AAC and their SHA-256, typed
// entries, titles of several words, tags and moods; the newest is a voice
// entry with a mood. No preferences are written. With a count other than
// ten, the entries go back a few hours apart over about two years and all
// past the tenth are typed, so a large library is made in seconds.
//
// Two of the ten mention the person the Ask self-test asks about, so that a
// question about them finds entries; only the happy ones speak of being
// happy, so "What made me happy this month?" finds exactly those.
//
// seed_library --m4a FILE: writes two seconds of generated AAC to FILE, for
// the runs that import a recording.
#include "JournalCore/Files/FileDigest.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/SelfTest/AskSelfTest.h"
#include "support/AudioFixtures.h"
#include "support/GeneratedJournal.h"

#include <cstdio>
#include <exception>
#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>

using namespace jg;

namespace {

constexpr int defaultCount = 10;
constexpr double voiceSeconds = 3.0;
constexpr double importSeconds = 2.0;
constexpr qint64 spreadSeconds = 2LL * 365 * 24 * 3600;
const QStringList moods{"happy", "calm", "grateful", "tired"};
// The entries (0 the newest) that mention the Ask self-test's person.
const QList<int> mentioningFirstName{1, 5};
const QStringList fallbackTitles{"Evening walk by the river", "Notes after a long day",
                                 "Coffee with an old friend"};

// Entry `index` (0 the newest) goes back ten minutes at a time, but never
// before today's midnight: the run may start just after it, and every entry
// must stay in this week and this month.
QDateTime createdAt(int index, int count, const QDateTime& now)
{
    if (count != defaultCount) {
        return now.addSecs(-std::max<qint64>(600, spreadSeconds / count) * index - 60);
    }
    const QDateTime midnight = QDateTime(now.toLocalTime().date(), QTime(0, 0)).toUTC();
    const QDateTime stepped = now.addSecs(-600LL * index - 60);
    return stepped > midnight ? stepped : midnight.addSecs(count - index);
}

// The words of the Ask self-test's English question, which only entries of
// the happy mood may hold.
void withoutHappyWords(Entry& entry)
{
    static const QRegularExpression words(QStringLiteral("\\b(happy|made)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    const auto scrub = [](auto& text) {
        QString scrubbed = text;
        scrubbed.replace(words, QStringLiteral("fine"));
        text = scrubbed;
    };
    scrub(entry.title);
    scrub(entry.transcript.raw);
    if (entry.transcript.tidy) {
        scrub(*entry.transcript.tidy);
    }
    if (entry.summary) {
        scrub(*entry.summary);
    }
    for (QString& tag : entry.tags) {
        scrub(tag);
    }
}

void seed(const QString& folder, int entryCount)
{
    QDir().mkpath(folder);
    EntryStore store(folder);
    QTemporaryDir scratch;
    const QString audio = scratch.filePath(QStringLiteral("voice.m4a"));
    AudioFixtures::writeM4A(audio, {.seconds = voiceSeconds});

    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QList<Entry> generated = GeneratedJournal::entries(entryCount);
    for (int index = 0; index < entryCount; ++index) {
        Entry entry = generated.at(index);
        entry.createdAt = createdAt(index, entryCount, now);
        entry.updatedAt = entry.createdAt;
        entry.id = store.allocateEntryID(entry.createdAt, QTimeZone::systemTimeZone());
        entry.revision = 1;
        entry.deleted = false;
        entry.client = QStringLiteral("mac");
        entry.attachments.clear();
        entry.pipeline = PipelineState{PipelineStage::done, std::nullopt, 0, std::nullopt, entry.updatedAt};
        if (entry.title.split(QLatin1Char(' '), Qt::SkipEmptyParts).size() < 3) {
            entry.title = fallbackTitles.at(index % fallbackTitles.size());
        }
        entry.mood = moods.at(index % moods.size());
        if (entryCount == defaultCount && entry.mood != QStringLiteral("happy")) {
            withoutHappyWords(entry);
        }
        if (entryCount == defaultCount && mentioningFirstName.contains(index)) {
            const QString mention = QStringLiteral(" Met ") + QString::fromLatin1(AskSelfTest::firstName) +
                                    QStringLiteral(" for lunch; we talked about her new job.");
            entry.transcript.raw += mention;
            if (entry.transcript.tidy) {
                *entry.transcript.tidy += mention;
            }
        }
        if (entry.tags.isEmpty()) {
            entry.tags = {QStringLiteral("daily")};
        }
        // Every third entry is typed; the newest is spoken.
        const bool voice = index % 3 != 2 && index < defaultCount;
        EntryStore::NewEntryFiles files;
        if (voice) {
            entry.source = EntrySource::voice;
            entry.duration = voiceSeconds;
            files.recordingPath = audio;
            files.describeRecording = [](Entry& made, const QString& copy) {
                if (made.audio) {
                    made.audio->sha256 = FileDigest::sha256(copy);
                }
            };
        } else {
            entry.source = EntrySource::text;
            entry.duration = 0;
            entry.audio.reset();
        }
        store.createWithFiles(entry, files);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const auto usage = [] {
        std::fprintf(stderr, "usage: seed_library DIR [--count N] | seed_library --m4a FILE\n");
        return 64;
    };
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("--m4a")) {
        AudioFixtures::writeM4A(arguments.at(2), {.seconds = importSeconds});
        return 0;
    }
    int count = defaultCount;
    if (arguments.size() == 4 && arguments.at(2) == QLatin1String("--count")) {
        bool valid = false;
        count = arguments.at(3).toInt(&valid);
        if (!valid || count < 1) {
            return usage();
        }
    } else if (arguments.size() != 2) {
        return usage();
    }
    try {
        seed(QDir(arguments.at(1)).absolutePath(), count);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "seed_library: %s\n", error.what());
        return 1;
    }
    return 0;
}
