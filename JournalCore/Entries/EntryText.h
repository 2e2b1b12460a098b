#pragma once

#include <optional>
#include <QByteArray>
#include <QHashFunctions>
#include <QString>
#include <QStringView>

namespace jg {

// An entry's long text (its transcripts and summary) as the library holds it
// in memory: UTF-8 when that is the smaller form, as it is for text mostly
// in Latin script, else the UTF-16 code units; a text of many kilobytes is
// kept compressed when that saves a quarter of it. A journal of tens of
// thousands of entries keeps every text in memory, and UTF-16 doubles what
// most of them weigh. It converts to and from QString implicitly, so code
// that reads a text as a QString keeps doing so; a loop that reads the same
// text again and again should convert once.
class EntryText {
public:
    // How often a text is read once it is held. A text read seldom (a raw
    // transcript behind its tidied version, which is what is shown) is kept
    // compressed from a few hundred bytes on, when that saves a quarter of
    // it; a text read often only from many kilobytes on.
    enum class Reading { often, seldom };
    // Whether a text is packed as it is made, when that is worth it, or held
    // as given, to be packed later with packed(): a library is listed from
    // the texts as read, and packed once it is shown.
    enum class Packing { whenWorthIt, later };

    EntryText() = default;
    EntryText(const QString& text); // NOLINT: implicit on purpose, see above
    EntryText(const QString& text, Reading reading, Packing packing = Packing::whenWorthIt);
    EntryText(const char16_t* text) : EntryText(QString::fromUtf16(text)) {} // NOLINT
    EntryText(const char* text) : EntryText(QString::fromUtf8(text)) {}      // NOLINT

    // The text of UTF-8 bytes already checked to be valid (as a JSON reader
    // checks a string's bytes), equal to EntryText(QString::fromUtf8(utf8)):
    // when UTF-8 is the form it is held in, the bytes are kept as they are,
    // with no round trip through UTF-16.
    static EntryText fromCheckedUtf8(QByteArrayView utf8, Reading reading = Reading::often,
                                     Packing packing = Packing::whenWorthIt);
    // The same text packed as a text made for `reading` would be held, for a
    // text made with its packing left for later; nothing when it is held so
    // already (packed, or not worth packing).
    std::optional<EntryText> packed(Reading reading) const;

    operator QString() const { return toString(); } // NOLINT
    QString toString() const;
    // The UTF-8 form, without converting when the text is held so.
    QByteArray toUtf8() const;
    // As toString().mid(position, length), converting only that stretch: a
    // snippet of a long text needs a few dozen of its characters. A cut
    // through a surrogate pair keeps the half inside, as QString::mid does.
    QString mid(qsizetype position, qsizetype length = -1) const;
    // A start of the text about `size` long, converting only that stretch:
    // held as UTF-8, its first `size` bytes less a code point they cut
    // through; held compressed, the whole text, since any stretch of it costs
    // unpacking it all; otherwise its first `size` UTF-16 code units, as
    // mid(0, size). `isWhole` is set when it is the whole text.
    QString start(qsizetype size, bool& isWhole) const;

    bool isEmpty() const { return m_bytes.isEmpty(); }
    // Whether the text is empty or white space alone, told from its first
    // bytes where it is held as UTF-8 starting with ASCII.
    bool isBlank() const;
    QString trimmed() const { return toString().trimmed(); }
    EntryText& operator+=(const QString& more) { return *this = toString() + more; }
    // The length in UTF-16 code units, as QString::size gives it.
    qsizetype size() const;
    // True when the text is held as plain UTF-8 (utf8() is then its bytes).
    bool isUtf8() const { return m_bytes.isEmpty() || uchar(m_bytes.front()) < firstMarker; }
    // The UTF-8 bytes when isUtf8(), else empty.
    QByteArrayView utf8() const { return isUtf8() ? QByteArrayView(m_bytes) : QByteArrayView(); }
    // True when the text is held compressed.
    bool isPacked() const;
    // The bytes held, for measuring.
    const QByteArray& bytes() const { return m_bytes; }

    // Whether both hold the very same bytes, as copies of one text do.
    bool sharesBytesWith(const EntryText& other) const
    {
        return m_bytes.constData() == other.m_bytes.constData() && m_bytes.size() == other.m_bytes.size();
    }
    // Equal texts held alike have equal bytes; only a text held compressed
    // and one held as it is are compared by what they hold.
    bool operator==(const EntryText& other) const
    {
        return sharesBytesWith(other) || m_bytes == other.m_bytes ||
               (isPacked() != other.isPacked() && unpacked() == other.unpacked());
    }
    friend bool operator==(const EntryText& text, const QString& string) { return text.toString() == string; }
    friend bool operator==(const EntryText& text, const char* string)
    {
        return text.toString() == QString::fromUtf8(string);
    }
    friend bool operator==(const EntryText& text, const char16_t* string)
    {
        return text.toString() == QStringView(string);
    }

    // Equal for equal texts, however each is held.
    size_t hash(size_t seed) const;

private:
    // Packs the text held as it was made, when that is worth it for
    // `reading`; false when it stays as it is.
    bool packInPlace(Reading reading);
    // The bytes of the form held, uncompressed: equal for equal texts.
    QByteArray unpacked() const;

    // Every other form begins with a byte UTF-8 never holds, naming it.
    static constexpr uchar firstMarker = 0xF8;
    QByteArray m_bytes;
};

inline size_t qHash(const EntryText& text, size_t seed = 0)
{
    return text.hash(seed);
}

} // namespace jg
