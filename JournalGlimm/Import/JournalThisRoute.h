#pragma once

#include <optional>
#include <QString>

namespace jg {

// What one "journalglimm:" link asks for. Parsing reads the link alone (never
// the journal, the files or the settings), never fails and gives exactly one
// route; a link that cannot be used becomes `unknown` with a reason for the
// log. Acting on the route is JournalThisController's work.
struct JournalThisRoute {
    enum class Kind { newEntry, importFile, entry, unknown, record };

    Kind kind = Kind::unknown;
    // The text of newEntry, the id of entry, the reason of unknown.
    QString text;
    // newEntry: open the composer with the text instead of writing an entry.
    bool draft = false;
    // importFile: the absolute, standardised path of the file.
    QString file;

    bool operator==(const JournalThisRoute&) const = default;

    static JournalThisRoute newEntry(const QString& text, bool draft)
    {
        return {Kind::newEntry, text, draft, {}};
    }
    static JournalThisRoute importFile(const QString& path) { return {Kind::importFile, {}, false, path}; }
    static JournalThisRoute entry(const QString& id) { return {Kind::entry, id, false, {}}; }
    static JournalThisRoute unknown(const QString& reason) { return {Kind::unknown, reason, false, {}}; }
    static JournalThisRoute record() { return {Kind::record, {}, false, {}}; }

    // The most user-perceived characters a new-entry text may have.
    static constexpr qsizetype maximumTextCharacters = 200000;
    // The most code points it may have: what laying a text out costs grows
    // with its code points, and one character may carry thousands of them.
    static constexpr qsizetype maximumTextCodePoints = 400000;
    // Whether a new-entry text is over either limit.
    static bool isTextTooLong(QStringView text);

    static JournalThisRoute parse(const QString& link);

    // The local file a "file" value names: a "file:" link, an absolute path
    // or a path from a home folder ("~", "~name"), with "." and ".."
    // resolved. None for anything else, also for "~name" of no such user.
    static std::optional<QString> fileLocation(const QString& value);
};

} // namespace jg
