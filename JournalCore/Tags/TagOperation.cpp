/*
 * Works out what a rename, merge or delete does to one tag list. The names to look for and the
 * name to write are derived separately from the variant, and apply() combines them. Comparison
 * uses composed forms throughout, while tags that are kept retain their stored spelling. An
 * alternative added to the variant will not compile until each visitor handles it.
 */
#include "JournalCore/Tags/TagOperation.h"

#include "JournalCore/Support/Overloaded.h"
#include "JournalCore/Support/TextOrder.h"
#include "JournalCore/Tags/TagOperations.h"

#include <algorithm>
#include <QJsonArray>

namespace jg {

QSet<QString> TagOperation::sources() const
{
    return std::visit(
        Overloaded{
            [](const Rename& rename) { return QSet<QString>{TextOrder::composed(rename.from)}; },
            [](const Merge& merge) {
                // Equivalent spellings fall together in the set. An empty merge list gives no
                // sources, so apply() would leave any list as it is.
                QSet<QString> names;
                for (const QString& tag : merge.tags) {
                    names.insert(TextOrder::composed(tag));
                }
                return names;
            },
            [](const Delete& remove) { return QSet<QString>{TextOrder::composed(remove.tag)}; },
        },
        change);
}

// Normalized on request, so the operation and its JSON keep the name as given. A name such as "##"
// gives an empty string, which is not the same as the missing target of a delete.
std::optional<QString> TagOperation::target() const
{
    return std::visit(
        Overloaded{
            [](const Rename& rename) -> std::optional<QString> {
                return TagOperations::normalize(rename.to);
            },
            [](const Merge& merge) -> std::optional<QString> { return TagOperations::normalize(merge.into); },
            [](const Delete&) -> std::optional<QString> { return std::nullopt; },
        },
        change);
}

// Merging "job" and "work" into "office" turns ["job", "home", "work"] into ["office", "home"]:
// the first source becomes the target, and the second finds it already emitted.
QStringList TagOperation::apply(const QStringList& tags) const
{
    const QSet<QString> names = sources();
    QStringList composedTags;
    composedTags.reserve(tags.size());
    for (const QString& tag : tags) {
        composedTags.append(TextOrder::composed(tag));
    }
    // Leaving here, before any duplicates are dropped, keeps lists without a source exactly as
    // stored.
    if (std::none_of(composedTags.cbegin(), composedTags.cend(),
                     [&names](const QString& tag) { return names.contains(tag); })) {
        return tags;
    }
    const std::optional<QString> replacement = target();
    QStringList changed;
    QSet<QString> emitted;
    for (qsizetype i = 0; i < tags.size(); ++i) {
        const bool isSource = names.contains(composedTags[i]);
        if (isSource && !replacement) {
            continue;
        }
        const QString& written = isSource ? *replacement : tags[i];
        // The key is the composed form, so equivalent spellings count as duplicates. The target
        // can serve as its own key because normalize() composes it last.
        const QString& key = isSource ? *replacement : composedTags[i];
        if (!emitted.contains(key)) {
            emitted.insert(key);
            changed.append(written);
        }
    }
    return changed;
}

QJsonObject TagOperation::toJson() const
{
    return std::visit(Overloaded{
                          [](const Rename& rename) {
                              return QJsonObject{{QStringLiteral("kind"), QStringLiteral("rename")},
                                                 {QStringLiteral("from"), rename.from},
                                                 {QStringLiteral("to"), rename.to}};
                          },
                          [](const Merge& merge) {
                              return QJsonObject{
                                  {QStringLiteral("kind"), QStringLiteral("merge")},
                                  {QStringLiteral("tags"), QJsonArray::fromStringList(merge.tags)},
                                  {QStringLiteral("into"), merge.into}};
                          },
                          [](const Delete& remove) {
                              return QJsonObject{{QStringLiteral("kind"), QStringLiteral("delete")},
                                                 {QStringLiteral("tag"), remove.tag}};
                          },
                      },
                      change);
}

bool sameTagList(const QStringList& a, const QStringList& b)
{
    // The sizes must be compared first: this form of std::equal takes no end for `b` and would
    // read past a shorter one.
    return a.size() == b.size() &&
           std::equal(a.cbegin(), a.cend(), b.cbegin(), [](const QString& x, const QString& y) {
               return x == y || TextOrder::composed(x) == TextOrder::composed(y);
           });
}

} // namespace jg
