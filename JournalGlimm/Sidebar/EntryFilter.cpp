#include "JournalGlimm/Sidebar/EntryFilter.h"

namespace jg {

namespace {

template <typename... Cases> struct Overloaded : Cases... {
    using Cases::operator()...;
};
template <typename... Cases> Overloaded(Cases...) -> Overloaded<Cases...>;

} // namespace

bool EntryFilter::keeps(const Entry& entry, const std::optional<QString>& moodKey,
                        const QSet<QString>& remoteFirst) const
{
    return std::visit(Overloaded{
                          [&](const Tag& tag) { return entry.tags.contains(tag.tag); },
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
