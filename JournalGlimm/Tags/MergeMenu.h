#pragma once

#include "JournalCore/Tags/TagStats.h"

#include <functional>
#include <QMenu>
#include <QStringList>

namespace jg {

// The pull-down menu of tags to merge into: the normal forms of the tags
// being merged ("Selected") and every other tag in use, most used first.
// Its items are made anew each time it opens, from the sources and
// statistics of that moment, so it never offers a tag that has gone.
class MergeMenu final : public QMenu {
    Q_OBJECT

public:
    static constexpr int maximumOtherTargets = 30;

    // Called with the sources and the chosen target (a normal form).
    using Merge = std::function<void(const QStringList& sources, const QString& target)>;
    using Sources = std::function<QStringList()>;
    using Stats = std::function<TagStats()>;

    struct Targets {
        // Only with two or more sources.
        QStringList selected;
        QStringList others;
        bool operator==(const Targets&) const = default;
    };

    // Without empty texts and repeats, each text at its first place.
    static QStringList unique(const QStringList& texts);
    // What the menu offers for merging `sources` (exact names) with `stats`
    // in use. One source is never offered its own exact name; several are
    // offered their normal forms apart from the rest.
    static Targets targets(const QStringList& sources, const TagStats& stats);

    MergeMenu(const QString& title, Sources sources, Stats stats, Merge merge, QWidget* parent = nullptr);

    // Makes the items for the sources and statistics of now; the menu does
    // this itself each time it is about to show.
    void rebuild();

private:
    void addTargets(const QStringList& sources, const QStringList& keys);

    Sources m_sources;
    Stats m_stats;
    Merge m_merge;
};

} // namespace jg
