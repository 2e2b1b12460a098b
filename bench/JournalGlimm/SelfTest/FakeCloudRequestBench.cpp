// Measuring how the fake cloud server reads a large upload: it reads what
// has arrived again after every read of up to 1 MiB, so the work per read
// must not grow with the body already received, or a 256 MiB upload would
// copy tens of gigabytes before it is answered.
#include "JournalGlimm/SelfTest/FakeCloudRequest.h"

#include <benchmark/benchmark.h>

namespace {

using namespace jg;

constexpr qsizetype readSize = 1 << 20;

QByteArray upload(qsizetype bodySize, bool chunked)
{
    QByteArray request = "PUT /api/v1/cloud/objects/entries%2Fa HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!chunked) {
        return request + "Content-Length: " + QByteArray::number(bodySize) + "\r\n\r\n" +
               QByteArray(bodySize, 'b');
    }
    request += "Transfer-Encoding: chunked\r\n\r\n";
    for (qsizetype sent = 0; sent < bodySize; sent += 65536) {
        request += "10000\r\n" + QByteArray(65536, 'b') + "\r\n";
    }
    return request + "0\r\n\r\n";
}

void readInPieces(benchmark::State& state, bool chunked, bool parseEveryRead = true)
{
    const qsizetype bodySize = state.range(0) << 20;
    const QByteArray whole = upload(bodySize, chunked);
    for (auto _ : state) {
        QByteArray buffer;
        FakeCloudRequest::Parse parsed;
        for (qsizetype position = 0; position < whole.size(); position += readSize) {
            buffer.append(
                QByteArrayView(whole).sliced(position, std::min(readSize, whole.size() - position)));
            if (parseEveryRead) {
                parsed = FakeCloudRequest::parse(buffer, qint64(bodySize) + 1);
            }
        }
        parsed = FakeCloudRequest::parse(buffer, qint64(bodySize) + 1);
        if (parsed.reading != FakeCloudRequest::Reading::complete ||
            parsed.request->body.size() != bodySize) {
            state.SkipWithError("the upload was not read whole");
        }
        benchmark::DoNotOptimize(parsed);
    }
    state.counters["MiB"] = double(state.range(0));
}

void BM_ReadUploadWithLength(benchmark::State& state)
{
    readInPieces(state, false);
}
void BM_ReadChunkedUpload(benchmark::State& state)
{
    readInPieces(state, true);
}
// The floor: the same reads parsed only once, at the end.
void BM_ReadUploadParsedOnce(benchmark::State& state)
{
    readInPieces(state, false, false);
}
BENCHMARK(BM_ReadUploadParsedOnce)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadUploadWithLength)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadChunkedUpload)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

} // namespace
