#pragma once

#include <optional>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

namespace jg {

struct Entry;

// Every tag in use on a list of entries, with counts, last use and the groups
// of names that differ only in case, a leading "#" or blanks. A plain value:
// built from entries, it reads nothing and holds no references.
//
// Exact names are compared as canonically equivalent texts: a decomposed
// "Café" from another device is the same tag as a composed one, shown in the
// spelling met first.
struct TagStats {
    struct Tag {
        // As stored on entries (case, "#" and blanks kept).
        QString name;
        // Live entries carrying the name at least once.
        qint64 count = 0;
        // The newest creation time among those entries.
        QDateTime lastUsed;
        // TagOperations::normalize(name).
        QString key;

        Tag() = default;
        // Without a key, the key is the normal form of the name.
        Tag(QString name, qint64 count, QDateTime lastUsed, std::optional<QString> key = std::nullopt);

        bool operator==(const Tag&) const = default;
    };

    struct VariantGroup {
        // The normal form the variants share; never empty.
        QString key;
        // Two or more, in the order of `tags`.
        QList<Tag> variants;
        // Live entries carrying at least one of the variants.
        qint64 entryCount = 0;

        bool operator==(const VariantGroup&) const = default;
    };

    // Most used first; equal counts in the locale's case-insensitive order,
    // then in plain text order (TextOrder).
    QList<Tag> tags;
    // Most entries first; equal counts in plain text order of the key.
    QList<VariantGroup> variantGroups;
    // Live entries, and those of them with at least one tag.
    qint64 entryCount = 0;
    qint64 taggedEntryCount = 0;

    TagStats() = default;
    // Deleted entries are ignored; the order of `entries` does not matter.
    // `locale` orders names of equal count.
    explicit TagStats(const QList<Entry>& entries, const QLocale& locale = QLocale());

    bool operator==(const TagStats&) const = default;

    // The tag with exactly this name (canonically equivalent spellings
    // included); "work" does not find "Work".
    std::optional<Tag> tag(const QString& name) const;
    // The group whose key is the normal form of `name`.
    std::optional<VariantGroup> variantGroup(const QString& name) const;
    // The search of the tag list: the query trimmed and stripped of leading
    // "#", found anywhere in a name regardless of case, accents and width;
    // every tag for a query that comes to nothing.
    QList<Tag> matching(const QString& query) const;
};

} // namespace jg
