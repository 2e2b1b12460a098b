// The preview of a replace: the matching entries with their counts and one
// snippet of context each.
#include "JournalCore/Entries/EntryID.h"
#include "JournalCore/Search/ParallelChunks.h"
#include "JournalCore/Tags/TextReplace.h"

#include <algorithm>
#include <unicode/uchar.h>

namespace jg::TextReplace {

namespace {

constexpr char32_t ellipsis = U'\u2026';

// The field a snippet is cut from: the entry's text before its title.
constexpr ReplaceField snippetOrder[] = {ReplaceField::tidy, ReplaceField::raw, ReplaceField::summary,
                                         ReplaceField::title};

bool isWhiteSpace(char32_t scalar)
{
    return u_hasBinaryProperty(UChar32(scalar), UCHAR_WHITE_SPACE);
}

// Each run of white space (line breaks and tabs included) as one space.
std::u32string flattened(const std::u32string& scalars, size_t from, size_t to)
{
    std::u32string result;
    result.reserve(to - from);
    bool inSpace = false;
    for (size_t i = from; i < to; ++i) {
        if (isWhiteSpace(scalars[i])) {
            if (!inSpace) {
                result.push_back(U' ');
            }
            inSpace = true;
        } else {
            result.push_back(scalars[i]);
            inSpace = false;
        }
    }
    return result;
}

QString textOf(const std::u32string& scalars)
{
    return QString::fromUcs4(scalars.data(), qsizetype(scalars.size()));
}

// What one field of an entry gave: its normalised text and first match.
struct FieldMatch {
    QString normalized;
    ScalarRange first;
};

} // namespace

ReplaceSnippet snippet(ReplaceField field, const std::u32string& scalars, ScalarRange match, qsizetype radius)
{
    const auto n = qsizetype(scalars.size());
    const qsizetype lo = match.start;
    const qsizetype hi = match.end;
    qsizetype start = std::max<qsizetype>(0, lo - radius);
    qsizetype end = std::min(n, hi + 2 * radius);
    if (start > 0) {
        for (qsizetype k = start; k < lo; ++k) {
            if (isWhiteSpace(scalars[size_t(k)])) {
                start = k + 1;
                break;
            }
        }
    }
    if (hi + 2 * radius < n) {
        for (qsizetype k = end - 1; k >= hi; --k) {
            if (isWhiteSpace(scalars[size_t(k)])) {
                end = k;
                break;
            }
        }
    }
    std::u32string before = flattened(scalars, size_t(start), size_t(lo));
    std::u32string after = flattened(scalars, size_t(hi), size_t(end));
    if (start == 0) {
        before.erase(0, before.find_first_not_of(U' ') == std::u32string::npos
                            ? before.size()
                            : before.find_first_not_of(U' '));
    } else {
        before.insert(before.begin(), ellipsis);
    }
    if (end == n) {
        const size_t last = after.find_last_not_of(U' ');
        after.erase(last == std::u32string::npos ? 0 : last + 1);
    } else {
        after.push_back(ellipsis);
    }
    return {field, textOf(before), textOf(flattened(scalars, size_t(lo), size_t(hi))), textOf(after)};
}

namespace {

// The preview item of one entry, when it takes part and holds a match.
std::optional<ReplacePlan::Item> planned(const ReplaceQuery& query, const Folded& find, const Entry& entry,
                                         qsizetype snippetRadius)
{
    if (!isEligible(entry)) {
        return std::nullopt;
    }
    ReplaceCounts counts;
    QMap<ReplaceField, FieldMatch> firstMatches;
    for (const ReplaceField field : ReplaceFields::searched(query, entry)) {
        const std::optional<QString> value = ReplaceFields::value(field, entry);
        if (!value || value->isEmpty()) {
            continue;
        }
        QString normalized = nfc(*value);
        const QList<ScalarRange> found = matches(find, normalized, query.wholeWords);
        if (!found.isEmpty()) {
            counts.insert(field, found.size());
            firstMatches.insert(field, {std::move(normalized), found.front()});
        }
    }
    if (counts.isEmpty()) {
        return std::nullopt;
    }
    std::optional<ReplaceSnippet> cut;
    for (const ReplaceField field : snippetOrder) {
        if (const auto it = firstMatches.constFind(field); it != firstMatches.constEnd()) {
            cut = snippet(field, scalars(it->normalized), it->first, snippetRadius);
            break;
        }
    }
    return ReplacePlan::Item{entry.id,
                             entry.createdAt,
                             entry.displayTitle(),
                             entry.isTyped(),
                             ReplaceFields::rawIsVisibleText(entry),
                             counts,
                             cut};
}

// Threads kept for the process: a preview runs at every change of the find
// text, and starting threads each time would cost more than a small journal.
const ParallelChunks& planChunks()
{
    static const ParallelChunks chunks;
    return chunks;
}

} // namespace

ReplacePlan plan(const ReplaceQuery& query, const QList<Entry>& entries, qsizetype snippetRadius)
{
    ReplacePlan result{query, {}};
    if (query.find.isEmpty()) {
        return result;
    }
    // Each entry is matched on its own, so runs of entries go to every core;
    // `find` is only read there.
    const Folded find(nfc(query.find), query.matchCase);
    constexpr qsizetype entriesPerRun = 256;
    result.items =
        planChunks().map<ReplacePlan::Item>(entries.size(), entriesPerRun, [&](qsizetype from, qsizetype to) {
            QList<ReplacePlan::Item> items;
            for (qsizetype index = from; index < to; ++index) {
                if (std::optional<ReplacePlan::Item> item =
                        planned(query, find, entries[index], snippetRadius)) {
                    items.append(std::move(*item));
                }
            }
            return items;
        });
    std::stable_sort(result.items.begin(), result.items.end(),
                     [](const ReplacePlan::Item& a, const ReplacePlan::Item& b) {
                         if (a.createdAt != b.createdAt) {
                             return a.createdAt > b.createdAt;
                         }
                         return a.id > b.id;
                     });
    return result;
}

} // namespace jg::TextReplace
