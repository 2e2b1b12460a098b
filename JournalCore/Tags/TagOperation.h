#pragma once

#include <optional>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <variant>

namespace jg {

// A change of one tag across the library: a rename, a merge of several tags
// into one, or a delete. Source names are exact stored names (compared as
// canonically equivalent texts, never folded), so a rename of "Work" leaves
// "work" alone; what an operation writes is always a normal form
// (TagOperations::normalize).
struct TagOperation {
    struct Rename {
        QString from;
        QString to;
        bool operator==(const Rename&) const = default;
    };
    struct Merge {
        QStringList tags;
        QString into;
        bool operator==(const Merge&) const = default;
    };
    struct Delete {
        QString tag;
        bool operator==(const Delete&) const = default;
    };

    std::variant<Rename, Merge, Delete> change;

    static TagOperation rename(const QString& from, const QString& to) { return {Rename{from, to}}; }
    static TagOperation merge(const QStringList& tags, const QString& into) { return {Merge{tags, into}}; }
    static TagOperation remove(const QString& tag) { return {Delete{tag}}; }

    bool operator==(const TagOperation&) const = default;

    // The names looked for, in their composed (NFC) form.
    QSet<QString> sources() const;
    // The normal form written in place of a source; none for a delete.
    std::optional<QString> target() const;

    // One entry's tag list after the operation. Unchanged when it holds no
    // source. Otherwise each source becomes the target (or goes, for a
    // delete) and every name that already stood earlier in the list is
    // dropped, so the target lands where the first source stood unless it
    // stood before that, and exact duplicates collapse to their first place.
    QStringList apply(const QStringList& tags) const;

    // {"kind": "rename"|"merge"|"delete", ...the fields as named above}.
    QJsonObject toJson() const;
};

// Whether two tag lists name the same tags in the same order, spellings that
// are canonically equivalent counting as the same name.
bool sameTagList(const QStringList& a, const QStringList& b);

} // namespace jg
