#pragma once

#include <cstring>
#include <optional>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <string>
#include <string_view>
#include <utility>

namespace jg {

class JSONCodingError;

// JSON read straight from its bytes, value by value, without building a
// document: a reader walks the containers it cares about, keeps the values of
// the keys it names and skips everything else after checking it. The bytes
// are accepted exactly when the general JSON reader accepts them (a leading
// byte order mark, raw control characters in texts, unknown escapes standing
// for their own character, numbers such as "1." and ".5", and a nesting of at
// most 1,024 levels all as it reads them); anything else throws
// JSONCodingError with the code dataCorrupted and the offset it stopped at.
class JSONScanner {
public:
    enum class Kind : quint8 { absent, null, boolean, number, string, object, array };

    // A value a reader keeps. Objects and arrays are kept only as their kind;
    // a reader that wants their content walks them itself.
    struct Value {
        Kind kind = Kind::absent;
        bool boolean = false;
        // A number that is a whole 64-bit integer, as the general reader keeps
        // it: "1.0", "1e3" and "-0" are integers, "9223372036854775808" is not.
        bool integral = false;
        // With texts kept in place (keepTextsInPlace): a string is left as
        // its checked UTF-8 bytes, in the document when it has no escapes
        // and unescaped beside it when it has, and `text` stays empty until
        // textOf or takeText makes it. Only a string whose escapes name a
        // lone surrogate, which UTF-8 cannot hold, is read into `text`.
        bool textInPlace = false;
        bool asciiInPlace = false;
        qint64 integer = 0;
        double number = 0;
        QString text;
        QByteArrayView inPlace;
    };

    // The general reader's limit: deeper documents are refused, not read.
    static constexpr int maximumNesting = 1024;

    explicit JSONScanner(QByteArrayView json);

    // Where the scanner stands, in bytes from the start.
    qsizetype offset() const { return m_p - m_begin; }
    // Goes on from `offset`, outside any container: only for bytes already
    // read once, from a place where a value starts.
    void seek(qsizetype offset)
    {
        m_p = m_begin + offset;
        m_depth = 0;
    }
    char peek() const { return m_p < m_end ? *m_p : '\0'; }
    bool atEnd() const { return m_p == m_end; }

    // Skips one byte order mark, allowed once before anything else.
    void skipByteOrderMark();
    void skipSpace();
    // Only white space may follow the document.
    void expectEnd();

    // `offset()` at '{'. Calls `onKey(index)` with the scanner at the value of
    // each key that is one of the `count` `names`; the callback must read the
    // value. Other values are checked and skipped. Keys are compared as the
    // general reader does, after their escapes are decoded.
    template <class OnKey> void readObject(const std::string_view* names, int count, OnKey onKey);

    // `offset()` at '{', for an object whose keys are data rather than
    // names: calls `onMember(QString&& key)` with the scanner at each value;
    // the callback must read it.
    template <class OnMember> void readMembers(OnMember onMember);

    // `offset()` at '['. Calls `onItem()` with the scanner at each item; the
    // callback must read it.
    template <class OnItem> void readArray(OnItem onItem);

    // Reads any value, kept in `into` when given.
    void readValue(Value* into);

    [[noreturn]] void fail(const char* what) const;

    // A kept value of another kind than the reader expected, worded as the
    // general reader words it ("Expected a string but found null").
    static JSONCodingError typeMismatch(const QString& path, const char* expected, Kind found);
    // A kept value read as an ISO-8601 date, refused as the general reader
    // refuses it.
    static QDateTime date(const Value& value, const QString& path);
    // The instant a kept string names, or absent when it names none (date
    // says why).
    static std::optional<QDateTime> instantOf(const Value& value);

    // The text of a kept string, made from its bytes when it was kept in
    // place. The one place where a kept string becomes a text.
    static QString textOf(const Value& value);
    // The same, leaving `value` without its text.
    static QString takeText(Value& value);

protected:
    // Strings read from now on are kept in place (see Value): a reader that
    // turns most of its texts into something else (dates, shared short
    // values, texts held as UTF-8) skips a text made only to be read again.
    // Strings with escapes are unescaped into `unescaped`, which is emptied
    // first and keeps its memory from document to document. The document's
    // bytes and `unescaped` must outlive the values, and `unescaped` must not
    // change meanwhile.
    void keepTextsInPlace(std::string& unescaped);

private:
    bool opens(char close);
    bool hasNext(char close);
    void expectColon();
    int readKey(const std::string_view* names, int count);
    const char* plainStringEnd(bool& ascii);
    void readString(QString* into);
    void readStringValue(Value& into);
    void readEscapedString(QString* into);
    bool readEscapedUtf8(Value& into);
    char16_t escaped();
    quint16 unicodeEscape();
    void readNumber(Value* into);
    void readLiteral(const char* literal, qsizetype length);

    const char* const m_begin;
    const char* m_p;
    const char* const m_end;
    int m_depth = 0;
    bool m_textsInPlace = false;
    std::u16string m_units;
    std::string* m_unescaped = nullptr;
};

// The steps taken at every value stay inline: they run for each key and
// item of every document read.

inline void JSONScanner::skipSpace()
{
    // Stored records are indented: long runs of blanks go eight at a time.
    constexpr quint64 eightBlanks = 0x2020202020202020;
    while (m_p < m_end) {
        const char c = *m_p;
        if (c == ' ') {
            quint64 word = 0;
            if (m_end - m_p >= 8 && (std::memcpy(&word, m_p, 8), word == eightBlanks)) {
                m_p += 8;
            } else {
                ++m_p;
            }
        } else if (c == '\n' || c == '\r' || c == '\t') {
            ++m_p;
        } else {
            return;
        }
    }
}

// `m_p` at the opening bracket of a container that ends with `close`.
// False, past its end, when it is empty.
inline bool JSONScanner::opens(char close)
{
    if (++m_depth > maximumNesting) {
        fail("too deeply nested");
    }
    ++m_p;
    skipSpace();
    if (peek() == close) {
        ++m_p;
        --m_depth;
        return false;
    }
    return true;
}

// After an item of a container that ends with `close`: true, at the next
// item, after a comma; false, past the end, at the end.
inline bool JSONScanner::hasNext(char close)
{
    skipSpace();
    if (peek() == ',') {
        ++m_p;
        skipSpace();
        return true;
    }
    if (peek() == close) {
        ++m_p;
        --m_depth;
        return false;
    }
    fail("expected a comma or the end of a container");
}

inline void JSONScanner::expectColon()
{
    skipSpace();
    if (peek() != ':') {
        fail("expected a colon");
    }
    ++m_p;
    skipSpace();
}

template <class OnKey> void JSONScanner::readObject(const std::string_view* names, int count, OnKey onKey)
{
    if (!opens('}')) {
        return;
    }
    for (;;) {
        if (peek() != '"') {
            fail("expected a key");
        }
        ++m_p;
        const int index = readKey(names, count);
        expectColon();
        if (index >= 0) {
            onKey(index);
        } else {
            readValue(nullptr);
        }
        if (!hasNext('}')) {
            return;
        }
    }
}

template <class OnMember> void JSONScanner::readMembers(OnMember onMember)
{
    if (!opens('}')) {
        return;
    }
    for (;;) {
        if (peek() != '"') {
            fail("expected a key");
        }
        ++m_p;
        QString key;
        readString(&key);
        expectColon();
        onMember(std::move(key));
        if (!hasNext('}')) {
            return;
        }
    }
}

template <class OnItem> void JSONScanner::readArray(OnItem onItem)
{
    if (!opens(']')) {
        return;
    }
    do {
        onItem();
    } while (hasNext(']'));
}

} // namespace jg
