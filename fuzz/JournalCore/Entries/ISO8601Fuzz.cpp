// Instant texts as they come from stored files, listings and imports: any
// text must give an instant or nothing, never a crash, and an instant that
// reads must be written as a text that reads back to it.
#include "JournalCore/Entries/ISO8601.h"
#include "JournalCore/Support/TextUnits.h"

#include <cstdint>
#include <cstdlib>
#include <QByteArrayView>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView utf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<QDateTime> fromBytes = jg::ISO8601::date(utf8);
    const std::optional<QDateTime> fromText = jg::ISO8601::date(jg::TextUnits::utf8Text(utf8));
    if (fromBytes != fromText) {
        std::abort();
    }
    if (!fromText) {
        return 0;
    }
    const QString written = jg::ISO8601::string(*fromText);
    if (written.isEmpty() || jg::ISO8601::date(written) != fromText) {
        std::abort();
    }
    // The fast path must agree with the fallback wherever both read a text.
    if (const auto fast = jg::ISO8601::fastDate(utf8)) {
        const auto fallback = jg::ISO8601::formatterDate(jg::TextUnits::utf8Text(utf8));
        if (fallback && fallback != fast) {
            std::abort();
        }
    }
    return 0;
}
