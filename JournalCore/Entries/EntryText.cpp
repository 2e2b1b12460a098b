#include "EntryText.h"

#include <cstring>

namespace jg {

EntryText::EntryText(const QString& text)
{
    if (text.isEmpty()) {
        return;
    }
    // A lone surrogate has no UTF-8 form: such a text stays UTF-16, so that it
    // reads back exactly as it was given.
    if (text.isValidUtf16()) {
        QByteArray utf8 = text.toUtf8();
        if (utf8.size() < text.size() * qsizetype(sizeof(char16_t))) {
            // The conversion reserves room for three bytes per code unit.
            utf8.squeeze();
            m_bytes = std::move(utf8);
            return;
        }
    }
    const qsizetype wideBytes = text.size() * qsizetype(sizeof(char16_t));
    m_bytes = QByteArray(1 + wideBytes, Qt::Uninitialized);
    m_bytes[0] = char(wideMarker);
    std::memcpy(m_bytes.data() + 1, text.constData(), size_t(wideBytes));
}

QString EntryText::toString() const
{
    if (isUtf8()) {
        return QString::fromUtf8(m_bytes);
    }
    QString text((m_bytes.size() - 1) / qsizetype(sizeof(char16_t)), Qt::Uninitialized);
    std::memcpy(text.data(), m_bytes.constData() + 1, size_t(text.size()) * sizeof(char16_t));
    return text;
}

QByteArray EntryText::toUtf8() const
{
    return isUtf8() ? m_bytes : toString().toUtf8();
}

qsizetype EntryText::size() const
{
    if (!isUtf8()) {
        return (m_bytes.size() - 1) / qsizetype(sizeof(char16_t));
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
