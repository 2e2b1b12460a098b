// Redaction runs on every log line, on whatever thread logs.
#include "JournalCore/Support/Redaction.h"

#include <benchmark/benchmark.h>

namespace {

// Fixed rather than read from the system, so the input is the same on every machine; of the three
// lines, only the one full of secrets contains this path.
const QString home = QStringLiteral("/home/someone");

void BM_RedactPlainLogLine(benchmark::State& state)
{
    const QString line =
        QStringLiteral("pipeline: entry 2024-05-01-0930-ab12 moved to refining after 3 parts");
    for (auto _ : state) {
        // Without DoNotOptimize the unused result could let the compiler drop work being timed.
        benchmark::DoNotOptimize(jg::Redaction::redact(line, home));
    }
}
BENCHMARK(BM_RedactPlainLogLine);

void BM_RedactLineFullOfSecrets(benchmark::State& state)
{
    const QString line = QStringLiteral(
        "http: POST https://api.example.com/v1?api_key=abc123&lang=en Authorization: Bearer abcdef1234567890 "
        "from jane.doe@example.com file /home/someone/Journal/2024/audio.m4a sha "
        "0123456789abcdef0123456789abcdef01234567 key sk-abcdefghijklmnop0123");
    // Neither value occurs in the line, so these two cost a search that finds nothing.
    const QStringList secrets{QStringLiteral("known-secret-value-1"),
                              QStringLiteral("known-secret-value-22")};
    for (auto _ : state) {
        benchmark::DoNotOptimize(jg::Redaction::redact(line, home, secrets));
    }
}
BENCHMARK(BM_RedactLineFullOfSecrets);

void BM_RedactLongLine(benchmark::State& state)
{
    QString line;
    for (int i = 0; i < 100; ++i) {
        // For i = 30 this appends day 2 and 1110 bytes; a hundred rounds give about 5,700
        // characters.
        line += QStringLiteral("sync: uploaded entries/2024-05-%1/entry.json (%2 bytes) ")
                    .arg(i % 28)
                    .arg(i * 37);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(jg::Redaction::redact(line, home));
    }
    // QString holds UTF-16, two bytes per unit, hence the doubling.
    state.SetBytesProcessed(state.iterations() * line.size() * 2);
}
BENCHMARK(BM_RedactLongLine);

} // namespace
