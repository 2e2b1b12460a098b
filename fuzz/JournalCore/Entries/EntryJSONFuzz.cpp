// entry.json as the store reads it: any bytes must end in an entry or a
// JSONCodingError, never a crash; an entry that reads must write and read
// back to itself, or the next save of it would fail or change it.
#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Entries/JSONCoding.h"

#include <cstdint>
#include <cstdlib>
#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    jg::Entry entry;
    try {
        entry = jg::JSONCoding::decode<jg::Entry>(bytes);
    } catch (const jg::JSONCodingError&) {
        return 0;
    }
    const QByteArray written = jg::JSONCoding::encode(entry);
    if (jg::JSONCoding::decode<jg::Entry>(written) != entry || jg::JSONCoding::encode(entry) != written) {
        std::abort();
    }
    return 0;
}
