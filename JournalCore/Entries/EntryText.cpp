#include "EntryText.h"

#include <cstring>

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

// Below this many bytes a text is read too often, and saves too little, to
// be worth compressing.
constexpr qsizetype packingThreshold = 4 * 1024;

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

} // namespace

EntryText::EntryText(const QString& text)
{
    if (text.isEmpty()) {
        return;
    }
    const QByteArrayView units(reinterpret_cast<const char*>(text.constData()),
                               text.size() * qsizetype(sizeof(char16_t)));
    // A lone surrogate has no UTF-8 form: such a text stays UTF-16, so that it
    // reads back exactly as it was given.
    QByteArray utf8;
    if (text.isValidUtf16()) {
        utf8 = text.toUtf8();
    }
    const bool asUtf8 = !utf8.isEmpty() && utf8.size() < units.size();
    const QByteArrayView smaller = asUtf8 ? QByteArrayView(utf8) : units;
    if (smaller.size() >= packingThreshold) {
        const QByteArray packed =
            qCompress(reinterpret_cast<const uchar*>(smaller.data()), qsizetype(smaller.size()), 1);
        if (packed.size() < smaller.size() / 4 * 3) {
            m_bytes = withForm(asUtf8 ? packedUtf8 : packedWide, packed);
            return;
        }
    }
    if (asUtf8) {
        // The conversion reserves room for three bytes per code unit.
        utf8.squeeze();
        m_bytes = std::move(utf8);
    } else {
        m_bytes = withForm(wide, units);
    }
}

QString EntryText::toString() const
{
    if (isUtf8()) {
        return QString::fromUtf8(m_bytes);
    }
    const QByteArrayView data = QByteArrayView(m_bytes).sliced(1);
    switch (uchar(m_bytes.front())) {
    case packedUtf8:
        return QString::fromUtf8(qUncompress(reinterpret_cast<const uchar*>(data.data()), data.size()));
    case packedWide:
        return fromWide(qUncompress(reinterpret_cast<const uchar*>(data.data()), data.size()));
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
        return qUncompress(reinterpret_cast<const uchar*>(m_bytes.constData() + 1), m_bytes.size() - 1);
    }
    return toString().toUtf8();
}

qsizetype EntryText::size() const
{
    if (!isUtf8()) {
        return uchar(m_bytes.front()) == wide ? (m_bytes.size() - 1) / qsizetype(sizeof(char16_t))
                                              : toString().size();
    }
    // Every byte but a continuation byte begins a code point; those past
    // U+FFFF take two code units.
    qsizetype units = 0;
    for (const char byte : m_bytes) {
        const uchar value = uchar(byte);
        units += (value & 0xC0) != 0x80;
        units += value >= 0xF0;
    }
    return units;
}

} // namespace jg
