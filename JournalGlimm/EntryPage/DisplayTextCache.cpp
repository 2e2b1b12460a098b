#include "JournalGlimm/EntryPage/DisplayTextCache.h"

#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Support/TextLayoutBounds.h"
#include "JournalCore/Support/TextUnits.h"
#include "JournalCore/Support/WordCount.h"

namespace jg {

void DisplayTextCache::update(const Entry& entry)
{
    const std::optional<QString>& tidy = entry.transcript.tidy;
    const QString& raw = entry.transcript.raw;
    if (m_primed && m_tidy == tidy && m_raw == raw) {
        return;
    }
    m_primed = true;
    m_tidy = tidy;
    m_raw = raw;
    m_text = entry.displayText();
    m_words.reset();
    m_fitsLayout.reset();
    const QStringView trimmedTidy = tidy ? TextUnits::trimmedWhiteSpace(*tidy) : QStringView();
    m_tidyDiffersFromRaw =
        !raw.isEmpty() && !trimmedTidy.isEmpty() && trimmedTidy != TextUnits::trimmedWhiteSpace(raw);
}

bool DisplayTextCache::fitsLayout()
{
    if (!m_fitsLayout) {
        m_fitsLayout = TextLayoutBounds::fitsLayout(m_text);
    }
    return *m_fitsLayout;
}

qsizetype DisplayTextCache::wordCount()
{
    if (!m_words) {
        m_words = WordCount::count(m_text);
    }
    return *m_words;
}

} // namespace jg
