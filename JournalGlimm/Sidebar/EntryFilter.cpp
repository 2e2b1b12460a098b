/*
 * Decides whether one entry passes the sidebar's filter. keeps picks the test by the case the
 * variant holds, and the tag case goes through hasTag, which looks for the exact spelling first
 * and turns to composed forms only when the tag goes beyond ASCII.
 */
#include "JournalGlimm/Sidebar/EntryFilter.h"

#include "JournalCore/Support/Overloaded.h"
#include "JournalCore/Support/TextOrder.h"

#include <algorithm>

namespace jg {

namespace {

bool isAscii(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar character) { return character.unicode() < 0x80; });
}

// The filter menu names a tag by its composed form, so an entry that spells
// it decomposed is kept too. ASCII spellings have no other form.
bool hasTag(const Entry& entry, const QString& tag)
{
    if (entry.tags.contains(tag)) {
        return true;
    }
    if (isAscii(tag)) {
        return false;
    }
    const QString composed = TextOrder::composed(tag);
    return std::any_of(entry.tags.cbegin(), entry.tags.cend(), [&composed](const QString& own) {
        return !isAscii(own) && TextOrder::composed(own) == composed;
    });
}

} // namespace

// An empty mood key is unequal to any string, so an entry without one fails every mood filter. A
// case added to the variant needs its own lambda here, or std::visit no longer compiles.
bool EntryFilter::keeps(const Entry& entry, const std::optional<QString>& moodKey,
                        const QSet<QString>& remoteFirst) const
{
    return std::visit(Overloaded{
                          [&](const Tag& tag) { return hasTag(entry, tag.tag); },
                          [&](const Mood& mood) { return moodKey == mood.mood; },
                          [&](const Source& source) { return entry.source == source.source; },
                          [&](const Origin& origin) {
                              return EntryOrigins::resolve(entry.client, remoteFirst.contains(entry.id)) ==
                                     origin.origin;
                          },
                      },
                      value);
}

} // namespace jg
