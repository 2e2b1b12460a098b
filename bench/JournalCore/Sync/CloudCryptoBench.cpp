// Sealing and opening in the encrypted-file format against bare AES-256-GCM
// on the same buffer: the format adds a key derivation and a header per file
// and one output buffer, so per-byte it should cost what the cipher costs.
// The file variants read a source from the page cache and write the result
// durably (flushed to disk) beside it, in a folder under $JG_BENCH_LIBRARY or
// the temporary folder. Each benchmark runs on one thread.
#include "JournalCore/Sync/CloudCrypto.h"
#include "support/GeneratedLibrary.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <openssl/evp.h>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

namespace {

using jg::CloudCrypto::open;
using jg::CloudCrypto::seal;

const QString objectKey = QStringLiteral("entries/2025/2025-03-14_103000_abc/audio.m4a");

const QByteArray& journalKey()
{
    static const QByteArray key(32, 7);
    return key;
}

QByteArray randomBytes(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator(42).fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

// Bare AES-256-GCM: one context, the key and nonce as they are, the same
// associated data, into a buffer the caller already has.
bool rawCipher(bool encrypting, const QByteArray& input, QByteArray& output, unsigned char* tag)
{
    static const unsigned char nonce[12] = {};
    static const QByteArray associated = QByteArray(22, 'h') + objectKey.toUtf8();
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                                  &EVP_CIPHER_CTX_free);
    int length = 0;
    const auto* key = reinterpret_cast<const unsigned char*>(journalKey().constData());
    auto* out = reinterpret_cast<unsigned char*>(output.data());
    const auto* in = reinterpret_cast<const unsigned char*>(input.constData());
    const auto* aad = reinterpret_cast<const unsigned char*>(associated.constData());
    if (encrypting) {
        return EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key, nonce) == 1 &&
               EVP_EncryptUpdate(context.get(), nullptr, &length, aad, int(associated.size())) == 1 &&
               EVP_EncryptUpdate(context.get(), out, &length, in, int(input.size())) == 1 &&
               EVP_EncryptFinal_ex(context.get(), out + input.size(), &length) == 1 &&
               EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, 16, tag) == 1;
    }
    return EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key, nonce) == 1 &&
           EVP_DecryptUpdate(context.get(), nullptr, &length, aad, int(associated.size())) == 1 &&
           EVP_DecryptUpdate(context.get(), out, &length, in, int(input.size())) == 1 &&
           EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, 16, tag) == 1 &&
           EVP_DecryptFinal_ex(context.get(), out + input.size(), &length) == 1;
}

void rawSeal(benchmark::State& state)
{
    const QByteArray plaintext = randomBytes(state.range(0));
    QByteArray output(plaintext.size(), Qt::Uninitialized);
    unsigned char tag[16];
    for (auto _ : state) {
        if (!rawCipher(true, plaintext, output, tag)) {
            state.SkipWithError("the cipher failed");
        }
        benchmark::DoNotOptimize(output.data());
    }
    state.SetBytesProcessed(state.iterations() * plaintext.size());
}

// The same with a new output buffer per call, as any sealing that hands its
// result back must have: for buffers above the allocator's reuse threshold
// every page of it is faulted in and zeroed by the system on first write.
void rawSealIntoNewBuffer(benchmark::State& state)
{
    const QByteArray plaintext = randomBytes(state.range(0));
    unsigned char tag[16];
    for (auto _ : state) {
        QByteArray output(plaintext.size(), Qt::Uninitialized);
        if (!rawCipher(true, plaintext, output, tag)) {
            state.SkipWithError("the cipher failed");
        }
        benchmark::DoNotOptimize(output.data());
    }
    state.SetBytesProcessed(state.iterations() * plaintext.size());
}

void rawOpen(benchmark::State& state)
{
    const QByteArray plaintext = randomBytes(state.range(0));
    QByteArray ciphertext(plaintext.size(), Qt::Uninitialized);
    unsigned char tag[16];
    rawCipher(true, plaintext, ciphertext, tag);
    QByteArray output(plaintext.size(), Qt::Uninitialized);
    for (auto _ : state) {
        if (!rawCipher(false, ciphertext, output, tag)) {
            state.SkipWithError("the tag did not verify");
        }
        benchmark::DoNotOptimize(output.data());
    }
    state.SetBytesProcessed(state.iterations() * plaintext.size());
}

void sealInMemory(benchmark::State& state)
{
    const QByteArray plaintext = randomBytes(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(seal(plaintext, journalKey(), 1, objectKey).constData());
    }
    state.SetBytesProcessed(state.iterations() * plaintext.size());
}

void openInMemory(benchmark::State& state)
{
    const QByteArray sealed = seal(randomBytes(state.range(0)), journalKey(), 1, objectKey);
    for (auto _ : state) {
        benchmark::DoNotOptimize(open(sealed, journalKey(), objectKey).constData());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

QString benchFolder()
{
    static const QString folder = [] {
        const QString path = jg::bench::benchLibraryFolder(QStringLiteral("JournalGlimmCloudCryptoBench"));
        QDir().mkpath(path);
        return path;
    }();
    return folder;
}

QString writtenSource(const QString& name, const QByteArray& bytes)
{
    const QString path = benchFolder() + u'/' + name;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
    }
    // Read once, so the measured reads come from the page cache.
    QFile again(path);
    if (again.open(QIODevice::ReadOnly)) {
        benchmark::DoNotOptimize(again.readAll().size());
    }
    return path;
}

void sealFile(benchmark::State& state)
{
    const QString source = writtenSource(QStringLiteral("plain.bin"), randomBytes(state.range(0)));
    const QString destination = benchFolder() + QStringLiteral("/sealed.gle1");
    for (auto _ : state) {
        benchmark::DoNotOptimize(jg::CloudCrypto::sealFile(source, destination, journalKey(), 1, objectKey));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void openFile(benchmark::State& state)
{
    const QString source = writtenSource(QStringLiteral("stored.gle1"),
                                         seal(randomBytes(state.range(0)), journalKey(), 1, objectKey));
    const QString destination = benchFolder() + QStringLiteral("/opened.bin");
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            jg::CloudCrypto::openFile(source, destination, journalKey(), objectKey, false));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

constexpr qint64 oneMiB = 1 << 20;
constexpr qint64 sixtyFourMiB = 64 << 20;

} // namespace

BENCHMARK(rawSeal)->Arg(oneMiB)->Arg(sixtyFourMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(rawSealIntoNewBuffer)->Arg(oneMiB)->Arg(sixtyFourMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(sealInMemory)->Arg(oneMiB)->Arg(sixtyFourMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(rawOpen)->Arg(oneMiB)->Arg(sixtyFourMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(openInMemory)->Arg(oneMiB)->Arg(sixtyFourMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(sealFile)->Arg(sixtyFourMiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(openFile)->Arg(sixtyFourMiB)->Unit(benchmark::kMillisecond)->UseRealTime();
