// Reading one page of a bucket listing, against the stream reader walking the
// same bytes with no handling: what the parser adds on top of reading XML.
#include "JournalServices/S3/ListObjectsV2Parser.h"

#include <benchmark/benchmark.h>
#include <QByteArray>
#include <QXmlStreamReader>

namespace {

// A full page as a store answers it: 1,000 objects with every field.
QByteArray thousandObjectPage()
{
    QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<ListBucketResult xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\">"
                      "<Name>journal-bucket</Name><Prefix>journal/</Prefix><KeyCount>1000</KeyCount>"
                      "<MaxKeys>1000</MaxKeys><IsTruncated>true</IsTruncated>";
    for (int i = 0; i < 1000; ++i) {
        const QByteArray number = QByteArray::number(i).rightJustified(4, '0');
        body += "<Contents><Key>journal/entries/2025-01-02_10" + number +
                "_abcde/entry.json</Key>"
                "<LastModified>2025-01-02T10:30:00.000Z</LastModified>"
                "<ETag>&quot;9b2cf535f27731c974343645a3985328" +
                number +
                "&quot;</ETag>"
                "<Size>" +
                QByteArray::number(1000 + i * 7) +
                "</Size>"
                "<StorageClass>STANDARD</StorageClass></Contents>";
    }
    body += "<NextContinuationToken>1ueGcxLPRx1Tr/XYExHnhbYLgveDs2J/wm36Hy4vbOwM=</NextContinuationToken>"
            "</ListBucketResult>";
    return body;
}

const QByteArray page = thousandObjectPage();

void parseListingPage(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(jg::ListObjectsV2Parser::parse(page));
    }
}
BENCHMARK(parseListingPage)->Unit(benchmark::kMicrosecond);

void rawStreamRead(benchmark::State& state)
{
    for (auto _ : state) {
        QXmlStreamReader reader(page);
        int tokens = 0;
        while (!reader.atEnd()) {
            reader.readNext();
            ++tokens;
        }
        benchmark::DoNotOptimize(tokens);
    }
}
BENCHMARK(rawStreamRead)->Unit(benchmark::kMicrosecond);

} // namespace
