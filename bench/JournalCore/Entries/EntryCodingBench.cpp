// Decoding and encoding one typical "entry.json": 2 KB of text, three tags,
// two photo attachments. A library load decodes every entry file once.
#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Entries/JSONCoding.h"

#include <benchmark/benchmark.h>
#include <QDateTime>

namespace {

// Fixed times and texts make each call build the same entry, so runs stay comparable. The creation
// time is 2024-03-05 14:22:33.900 UTC, in step with the date and time in the entry's identifier.
jg::Entry typicalEntry()
{
    const QDateTime created = QDateTime::fromMSecsSinceEpoch(1'709'648'553'900, Qt::UTC);
    QString text;
    while (text.size() < 2048) {
        text += QStringLiteral("Walked along the river this morning and thought about the week ahead. ");
    }
    // Thirty copies of the 70-character sentence make 2100 characters, cut here to 2048. All are
    // ASCII, so that is also 2048 bytes in UTF-8.
    text.truncate(2048);
    QList<jg::AttachmentInfo> attachments;
    for (int i = 1; i <= 2; ++i) {
        attachments.append(
            jg::AttachmentInfo{QStringLiteral("photo-%1.jpg").arg(i), QStringLiteral("photo"), 812'345,
                               QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822c"
                                              "d15d6c15b0f00a08"),
                               4032, 3024, created.addSecs(60 * i), QStringLiteral("image/jpeg")});
    }
    jg::PipelineState pipeline{jg::PipelineStage::done, std::nullopt, 0, std::nullopt, created.addSecs(20)};
    return jg::Entry(jg::entrySchemaVersion, QStringLiteral("2024-03-05_142233_abcde"), created,
                     created.addSecs(30), 4, false, QStringLiteral("Morning by the river"),
                     jg::EntrySource::voice, QStringLiteral("JournalGlimm/0.1.0"), 94.5, QStringLiteral("en"),
                     jg::AudioInfo{QStringLiteral("audio.m4a"), 1'512'000, QStringLiteral("ab12cd34")},
                     attachments, jg::Transcript{text, text, QStringLiteral("elevenlabs")},
                     QStringLiteral("A walk and a plan."),
                     {QStringLiteral("walk"), QStringLiteral("river"), QStringLiteral("plans")},
                     QStringLiteral("calm"), pipeline);
}

void decodeEntry(benchmark::State& state)
{
    // Encoded once outside the loop, so only decoding is timed.
    const QByteArray file = jg::JSONCoding::encode(typicalEntry());
    for (auto _ : state) {
        benchmark::DoNotOptimize(jg::JSONCoding::decode<jg::Entry>(file));
    }
    state.SetItemsProcessed(state.iterations());
    // Counts the encoded size once per pass, which lets the report show bytes per second next to
    // entries per second.
    state.SetBytesProcessed(state.iterations() * file.size());
}
BENCHMARK(decodeEntry);

void encodeEntry(benchmark::State& state)
{
    const jg::Entry entry = typicalEntry();
    for (auto _ : state) {
        // DoNotOptimize keeps the compiler from dropping a result that nothing else uses.
        benchmark::DoNotOptimize(jg::JSONCoding::encode(entry));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(encodeEntry);

void decodeThenEncodeEntry(benchmark::State& state)
{
    const QByteArray file = jg::JSONCoding::encode(typicalEntry());
    for (auto _ : state) {
        // Each pass starts from the same bytes, not from its own last output, so all passes do
        // equal work. The time also covers destroying the decoded entry, a temporary.
        benchmark::DoNotOptimize(jg::JSONCoding::encode(jg::JSONCoding::decode<jg::Entry>(file)));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(decodeThenEncodeEntry);

} // namespace
