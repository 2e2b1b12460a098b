#pragma once

#include <optional>
#include <QString>

namespace jg {

struct Entry;

// What one entry page shows of an entry's words: the display text, its word
// count, and whether the tidied version reads differently from the raw one.
// Refilled only when the raw or the tidy text changes (a new title, tags or
// stage leave it alone), and the words are counted at most once per refill,
// when first asked for: the page refreshes it on every redraw.
class DisplayTextCache {
public:
    // Takes the entry's texts; no work when its raw and tidy texts are the
    // ones the cache was last filled from.
    void update(const Entry& entry);

    const QString& text() const { return m_text; }
    // A tidied version exists and, trimmed, differs from the trimmed raw text.
    bool tidyDiffersFromRaw() const { return m_tidyDiffersFromRaw; }
    // Runs of characters between white space and line breaks.
    qsizetype wordCount();
    // Whether the editor can lay the text out (TextLayoutBounds), worked out
    // at most once per refill.
    bool fitsLayout();

private:
    std::optional<QString> m_tidy;
    QString m_raw;
    bool m_primed = false;
    std::optional<qsizetype> m_words;
    std::optional<bool> m_fitsLayout;
    QString m_text;
    bool m_tidyDiffersFromRaw = false;
};

} // namespace jg
