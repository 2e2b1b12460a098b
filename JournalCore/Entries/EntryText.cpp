#include "EntryText.h"

#include "JournalCore/Support/TextUnits.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <libdeflate.h>
#include <limits>
#include <memory>
#include <optional>

namespace jg {

namespace {

// The forms other than plain UTF-8, each named by its first byte.
enum Form : uchar {
    // The UTF-16 code units in the machine's order.
    wide = 0xFF,
    // qCompress of the UTF-8 bytes.
    packedUtf8 = 0xFE,
    // qCompress of the UTF-16 code units.
    packedWide = 0xFD,
};

// Below this many bytes a text read often is read too often, and saves too
// little, to be worth compressing. A text read seldom is worth it from a few
// hundred bytes, where compressing begins to save more than its own header.
constexpr qsizetype packingThreshold = 4 * 1024;
constexpr qsizetype seldomReadPackingThreshold = 256;

QByteArray withForm(Form form, QByteArrayView data)
{
    QByteArray bytes(1 + data.size(), Qt::Uninitialized);
    bytes[0] = char(form);
    std::memcpy(bytes.data() + 1, data.data(), size_t(data.size()));
    return bytes;
}

QString fromWide(QByteArrayView units)
{
    QString text(units.size() / qsizetype(sizeof(char16_t)), Qt::Uninitialized);
    std::memcpy(text.data(), units.data(), size_t(text.size()) * sizeof(char16_t));
    return text;
}

// Texts are compressed whole, with libdeflate rather than zlib's streams: a
// library's texts are packed as it is read and unpacked to build the search
// index, and for whole buffers of a few kilobytes libdeflate compresses and
// unpacks several times faster, into a smaller stream of the same zlib
// format. Each thread keeps its own compressor and decompressor, which are
// costly to set up and may not be shared.

// The fastest level: a text is packed once and read far more often.
constexpr int compressionLevel = 1;

// Compresses `bytes` into `out` as one zlib stream; the size written, or
// nothing when it does not fit.
std::optional<qsizetype> deflateInto(QByteArrayView bytes, char* out, qsizetype room)
{
    thread_local const std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> compressor(
        libdeflate_alloc_compressor(compressionLevel), &libdeflate_free_compressor);
    if (!compressor) {
        return std::nullopt;
    }
    const size_t written =
        libdeflate_zlib_compress(compressor.get(), bytes.data(), size_t(bytes.size()), out, size_t(room));
    return written == 0 ? std::nullopt : std::optional<qsizetype>(qsizetype(written));
}

// Reads what qCompress makes (the length in four bytes, big-endian, then the
// zlib stream) into `out`, left empty when the data does not inflate to
// exactly that length. `out` is emptied, not cleared: a buffer kept for the
// next text keeps its memory.
void inflateInto(QByteArrayView data, QByteArray& out)
{
    thread_local const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)>
        decompressor(libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
    out.resize(0);
    constexpr qsizetype lengthBytes = 4;
    if (!decompressor || data.size() < lengthBytes) {
        return;
    }
    const auto byte = [&data](qsizetype at) {
        return quint32(uchar(data[at]));
    };
    const quint32 length = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
    if (length > quint32(std::numeric_limits<std::int32_t>::max())) {
        return;
    }
    out.resize(qsizetype(length));
    size_t written = 0;
    if (libdeflate_zlib_decompress(decompressor.get(), data.data() + lengthBytes,
                                   size_t(data.size() - lengthBytes), out.data(), size_t(length),
                                   &written) != LIBDEFLATE_SUCCESS ||
        written != length) {
        out.resize(0);
    }
}

// The bytes of packed data; empty when they cannot be read.
QByteArray unpackedBytes(QByteArrayView data)
{
    QByteArray bytes;
    inflateInto(data, bytes);
    return bytes;
}

// The same read into this thread's own buffer, for bytes that are converted
// at once: a whole text needs no memory of its own on the way. Valid until
// the thread's next call.
QByteArrayView unpackedForConverting(QByteArrayView data)
{
    // A buffer grown by an unusually long text is let go at the thread's
    // next call rather than kept for the rest of its life.
    constexpr qsizetype keptCapacity = 1024 * 1024;
    thread_local QByteArray buffer;
    if (buffer.capacity() > keptCapacity) {
        buffer = QByteArray();
    }
    inflateInto(data, buffer);
    return buffer;
}

// The text's bytes compressed and named by `form`, when they are long enough
// and compressing saves a quarter of them; else empty. After the form byte
// the data is what qCompress makes (the length in four bytes, big-endian,
// then the zlib stream), so qUncompress reads it back.
QByteArray packedIfWorthIt(QByteArrayView bytes, Form form, EntryText::Reading reading)
{
    const qsizetype threshold =
        reading == EntryText::Reading::seldom ? seldomReadPackingThreshold : packingThreshold;
    if (bytes.size() < threshold || bytes.size() > std::numeric_limits<std::int32_t>::max()) {
        return {};
    }
    constexpr qsizetype lengthBytes = 4;
    // The compressed data must come to less than three quarters of the text.
    const qsizetype room = bytes.size() / 4 * 3 - lengthBytes - 1;
    QByteArray packed(1 + lengthBytes + room, Qt::Uninitialized);
    const std::optional<qsizetype> written = deflateInto(bytes, packed.data() + 1 + lengthBytes, room);
    if (!written) {
        return {};
    }
    const auto length = quint32(bytes.size());
    packed[0] = char(form);
    packed[1] = char(length >> 24);
    packed[2] = char(length >> 16);
    packed[3] = char(length >> 8);
    packed[4] = char(length);
    packed.resize(1 + lengthBytes + *written);
    packed.squeeze();
    return packed;
}

// Where a UTF-16 offset lies in valid UTF-8: the byte that starts the scalar
// holding it, and how many units come before that byte.
struct Utf8Place {
    qsizetype byte = 0;
    qsizetype unitsBefore = 0;
};

qsizetype sequenceLength(uchar lead)
{
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// The place of UTF-16 offset `unit`, looked for forward from `from`; the end
// of the bytes when the text is shorter. Only the bytes before the place are
// read, eight at a time where they are ASCII.
Utf8Place placeOf(QByteArrayView bytes, qsizetype unit, Utf8Place from)
{
    const auto* data = reinterpret_cast<const uchar*>(bytes.data());
    const qsizetype size = bytes.size();
    constexpr qsizetype block = sizeof(std::uint64_t);
    constexpr std::uint64_t highBits = 0x8080808080808080ULL;
    qsizetype byte = from.byte;
    qsizetype units = from.unitsBefore;
    while (byte < size) {
        if (units + block <= unit && byte + block <= size) {
            std::uint64_t eight = 0;
            std::memcpy(&eight, data + byte, sizeof eight);
            if ((eight & highBits) == 0) {
                byte += block;
                units += block;
                continue;
            }
        }
        const uchar lead = data[byte];
        // A scalar beyond U+FFFF (a four-byte sequence) takes two units.
        const qsizetype taken = lead >= 0xF0 ? 2 : 1;
        if (units + taken > unit) {
            break;
        }
        byte += sequenceLength(lead);
        units += taken;
    }
    return {byte, units};
}

// The scalar of the four-byte sequence at `byte`.
char32_t fourByteScalar(QByteArrayView bytes, qsizetype byte)
{
    const auto* data = reinterpret_cast<const uchar*>(bytes.data()) + byte;
    return char32_t(data[0] & 0x07) << 18 | char32_t(data[1] & 0x3F) << 12 | char32_t(data[2] & 0x3F) << 6 |
           char32_t(data[3] & 0x3F);
}

// UTF-16 units [from, to) of valid UTF-8, converting only those.
QString utf8Units(QByteArrayView bytes, qsizetype from, qsizetype to)
{
    const Utf8Place first = placeOf(bytes, from, {});
    const Utf8Place last = placeOf(bytes, to, first);
    // A cut between the two units of a scalar beyond U+FFFF keeps the one
    // inside.
    const bool startsInsidePair = first.unitsBefore < from && first.byte < bytes.size();
    const bool endsInsidePair = last.unitsBefore < to && last.byte < bytes.size();
    if (!startsInsidePair && !endsInsidePair) {
        return TextUnits::utf8Text(bytes.sliced(first.byte, last.byte - first.byte));
    }
    const qsizetype bodyStart = startsInsidePair ? first.byte + 4 : first.byte;
    QString text;
    if (startsInsidePair) {
        text.append(QChar::lowSurrogate(fourByteScalar(bytes, first.byte)));
    }
    text.append(TextUnits::utf8Text(bytes.sliced(bodyStart, last.byte - bodyStart)));
    if (endsInsidePair) {
        text.append(QChar::highSurrogate(fourByteScalar(bytes, last.byte)));
    }
    return text;
}

// The length in UTF-16 code units of valid UTF-8: every byte but a
// continuation byte begins a code point, and those past U+FFFF take two.
// Counted eight bytes at a time: every text read from a library passes here.
qsizetype utf16Units(QByteArrayView utf8)
{
    constexpr std::uint64_t highBits = 0x8080808080808080ULL;
    const auto* data = reinterpret_cast<const uchar*>(utf8.data());
    const qsizetype size = utf8.size();
    qsizetype continuations = 0;
    qsizetype fourByteLeads = 0;
    qsizetype byte = 0;
    for (; byte + qsizetype(sizeof(std::uint64_t)) <= size; byte += qsizetype(sizeof(std::uint64_t))) {
        std::uint64_t eight = 0;
        std::memcpy(&eight, data + byte, sizeof eight);
        if ((eight & highBits) == 0) {
            continue;
        }
        // A byte's top bit shifted by one to four places stays in the byte:
        // 10xxxxxx is a continuation, 11110xxx a four-byte lead.
        continuations += std::popcount(eight & ~(eight << 1) & highBits);
        fourByteLeads += std::popcount(eight & (eight << 1) & (eight << 2) & (eight << 3) & highBits);
    }
    for (; byte < size; ++byte) {
        continuations += (data[byte] & 0xC0) == 0x80;
        fourByteLeads += data[byte] >= 0xF0;
    }
    return size - continuations + fourByteLeads;
}

// UTF-16 units [from, to) of the code units held in `units`.
QString wideUnits(QByteArrayView units, qsizetype from, qsizetype to)
{
    const qsizetype count = units.size() / qsizetype(sizeof(char16_t));
    to = std::min(to, count);
    if (from >= to) {
        return {};
    }
    QString text(to - from, Qt::Uninitialized);
    std::memcpy(text.data(), units.data() + from * qsizetype(sizeof(char16_t)),
                size_t(to - from) * sizeof(char16_t));
    return text;
}

} // namespace

EntryText::EntryText(const QString& text) : EntryText(text, Reading::often) {}

EntryText::EntryText(const QString& text, Reading reading, Packing packing)
{
    if (text.isEmpty()) {
        return;
    }
    const QByteArrayView units(reinterpret_cast<const char*>(text.constData()),
                               text.size() * qsizetype(sizeof(char16_t)));
    // A lone surrogate has no UTF-8 form: such a text stays UTF-16, so that
    // it reads back exactly as it was given. So does one that begins with
    // U+FEFF, which QString would take for a byte order mark: a whole text
    // held as UTF-8 then converts as it is, and only a stretch from inside
    // one needs TextUnits::utf8Text.
    QByteArray utf8;
    if (text.isValidUtf16() && text.front() != QChar(0xFEFF)) {
        utf8 = text.toUtf8();
    }
    const bool asUtf8 = !utf8.isEmpty() && utf8.size() < units.size();
    if (asUtf8) {
        // The conversion reserves room for three bytes per code unit.
        utf8.squeeze();
        m_bytes = std::move(utf8);
    } else {
        m_bytes = withForm(wide, units);
    }
    if (packing == Packing::whenWorthIt) {
        packInPlace(reading);
    }
}

EntryText EntryText::fromCheckedUtf8(QByteArrayView utf8, Reading reading, Packing packing)
{
    // A leading U+FEFF is part of the text; held as UTF-16, as the
    // constructor holds it.
    const bool startsWithMark = utf8.startsWith("\xEF\xBB\xBF");
    if (utf8.isEmpty() || startsWithMark) {
        return EntryText(TextUnits::utf8Text(utf8), reading, packing);
    }
    EntryText text;
    // UTF-16 takes two bytes a unit: UTF-8 is the smaller form unless
    // most of the text is outside the Latin scripts. Checked UTF-8 is valid
    // UTF-16 once converted, so that form is taken without comparing again.
    if (utf8.size() >= 2 * utf16Units(utf8)) {
        const QString wideText = QString::fromUtf8(utf8);
        const QByteArrayView units(reinterpret_cast<const char*>(wideText.constData()),
                                   wideText.size() * qsizetype(sizeof(char16_t)));
        if (packing == Packing::whenWorthIt) {
            text.m_bytes = packedIfWorthIt(units, packedWide, reading);
        }
        if (text.m_bytes.isEmpty()) {
            text.m_bytes = withForm(wide, units);
        }
        return text;
    }
    if (packing == Packing::whenWorthIt) {
        text.m_bytes = packedIfWorthIt(utf8, packedUtf8, reading);
    }
    if (text.m_bytes.isEmpty()) {
        text.m_bytes = utf8.toByteArray();
    }
    return text;
}

std::optional<EntryText> EntryText::packed(Reading reading) const
{
    EntryText text = *this;
    if (!text.packInPlace(reading)) {
        return std::nullopt;
    }
    return text;
}

bool EntryText::packInPlace(Reading reading)
{
    if (isEmpty() || isPacked()) {
        return false;
    }
    const bool utf8Form = isUtf8();
    const QByteArrayView data = utf8Form ? QByteArrayView(m_bytes) : QByteArrayView(m_bytes).sliced(1);
    QByteArray packedBytes = packedIfWorthIt(data, utf8Form ? packedUtf8 : packedWide, reading);
    if (packedBytes.isEmpty()) {
        return false;
    }
    m_bytes = std::move(packedBytes);
    return true;
}

bool EntryText::isBlank() const
{
    if (isUtf8()) {
        const QByteArrayView start = QByteArrayView(m_bytes).trimmed();
        return start.isEmpty() ||
               (uchar(start.front()) >= 0x80 && TextUnits::utf8Text(start).trimmed().isEmpty());
    }
    return QStringView(toString()).trimmed().isEmpty();
}

QString EntryText::toString() const
{
    if (isUtf8()) {
        return QString::fromUtf8(m_bytes);
    }
    const QByteArrayView data = QByteArrayView(m_bytes).sliced(1);
    switch (uchar(m_bytes.front())) {
    case packedUtf8:
        return QString::fromUtf8(unpackedForConverting(data));
    case packedWide:
        return fromWide(unpackedForConverting(data));
    default:
        return fromWide(data);
    }
}

QByteArray EntryText::toUtf8() const
{
    if (isUtf8()) {
        return m_bytes;
    }
    if (uchar(m_bytes.front()) == packedUtf8) {
        return unpackedBytes(QByteArrayView(m_bytes).sliced(1));
    }
    return toString().toUtf8();
}

QString EntryText::mid(qsizetype position, qsizetype length) const
{
    constexpr qsizetype unbounded = std::numeric_limits<qsizetype>::max();
    const qsizetype from = std::max<qsizetype>(position, 0);
    const qsizetype to =
        length < 0 || (position > 0 && length > unbounded - position) ? unbounded : position + length;
    if (to <= from || isEmpty()) {
        return {};
    }
    if (isUtf8()) {
        return utf8Units(m_bytes, from, to);
    }
    const QByteArrayView data = QByteArrayView(m_bytes).sliced(1);
    const auto unpacked = [&data] {
        return unpackedForConverting(data);
    };
    switch (uchar(m_bytes.front())) {
    case packedUtf8:
        return utf8Units(unpacked(), from, to);
    case packedWide:
        return wideUnits(unpacked(), from, to);
    default:
        return wideUnits(data, from, to);
    }
}

QString EntryText::start(qsizetype size, bool& isWhole) const
{
    if (isPacked()) {
        // Callers that ask again for a longer start would unpack it again.
        isWhole = true;
        return toString();
    }
    if (!isUtf8()) {
        // One unit more tells whether the text goes on.
        QString stretch = mid(0, size + 1);
        isWhole = stretch.size() <= size;
        stretch.truncate(size);
        return stretch;
    }
    isWhole = size >= m_bytes.size();
    if (isWhole) {
        return QString::fromUtf8(m_bytes);
    }
    while (size > 0 && (uchar(m_bytes[size]) & 0xC0) == 0x80) {
        --size;
    }
    return QString::fromUtf8(QByteArrayView(m_bytes).first(size));
}

qsizetype EntryText::size() const
{
    if (!isUtf8()) {
        return uchar(m_bytes.front()) == wide ? (m_bytes.size() - 1) / qsizetype(sizeof(char16_t))
                                              : toString().size();
    }
    return utf16Units(m_bytes);
}

bool EntryText::isPacked() const
{
    return !isUtf8() && uchar(m_bytes.front()) != wide;
}

QByteArray EntryText::unpacked() const
{
    if (!isPacked()) {
        return m_bytes;
    }
    const QByteArray data = unpackedBytes(QByteArrayView(m_bytes).sliced(1));
    return uchar(m_bytes.front()) == packedWide ? withForm(wide, data) : data;
}

size_t EntryText::hash(size_t seed) const
{
    return qHash(isPacked() ? unpacked() : m_bytes, seed);
}

} // namespace jg
