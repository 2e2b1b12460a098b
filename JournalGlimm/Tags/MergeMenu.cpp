/*
 * Fills a menu with the tags that a set of source tags can be merged into. Each opening runs
 * rebuild(), which fetches the sources and statistics through the stored callbacks, lets targets()
 * sort the candidates into two lists and turns these into actions. Choosing one hands the sources
 * and that tag to the merge callback; the menu itself changes no tag.
 */
#include "JournalGlimm/Tags/MergeMenu.h"

#include "JournalCore/Tags/TagOperations.h"
#include "JournalGlimm/L10n/L10n.h"

#include <QSet>

namespace jg {

QStringList MergeMenu::unique(const QStringList& texts)
{
    QStringList kept;
    QSet<QString> seen;
    for (const QString& text : texts) {
        if (!text.isEmpty() && !seen.contains(text)) {
            seen.insert(text);
            kept.append(text);
        }
    }
    return kept;
}

MergeMenu::Targets MergeMenu::targets(const QStringList& sources, const TagStats& stats)
{
    QStringList normalForms;
    for (const QString& source : sources) {
        normalForms.append(TagOperations::normalize(source));
    }
    QStringList selected = unique(normalForms);
    if (sources.size() == 1) {
        selected.removeAll(sources.first());
    }

    QStringList keys;
    for (const TagStats::Tag& tag : stats.tags) {
        keys.append(tag.key);
    }
    QStringList others;
    for (const QString& key : unique(keys)) {
        // With several sources their normal forms are excluded, since they are listed as selected.
        // One source excludes only its exact name, so its normal form, when different and in use,
        // stays among the others.
        const bool excluded =
            sources.size() >= 2 ? selected.contains(key) : sources.size() == 1 && key == sources.first();
        if (!excluded) {
            others.append(key);
            // Counted after the exclusions, so an excluded key doesn't use up one of the 30
            // places.
            if (others.size() == maximumOtherTargets) {
                break;
            }
        }
    }
    return {sources.size() >= 2 ? selected : QStringList(), others};
}

MergeMenu::MergeMenu(const QString& title, Sources sources, Stats stats, Merge merge, QWidget* parent)
    : QMenu(title, parent), m_sources(std::move(sources)), m_stats(std::move(stats)),
      m_merge(std::move(merge))
{
    connect(this, &QMenu::aboutToShow, this, &MergeMenu::rebuild);
}

void MergeMenu::rebuild()
{
    clear();
    const QStringList sources = m_sources();
    const Targets offered = targets(sources, m_stats());
    const bool several = sources.size() >= 2;
    if (several && !offered.selected.isEmpty()) {
        addSection(L10n::string(QStringLiteral("Selected")));
        addTargets(sources, offered.selected);
    }
    if (several) {
        addSection(L10n::string(QStringLiteral("Other tags")));
    }
    addTargets(sources, offered.others);
}

void MergeMenu::addTargets(const QStringList& sources, const QStringList& keys)
{
    for (const QString& key : keys) {
        // A tag name may hold "&": doubled, it stays a letter, not a mnemonic.
        QString label = QLatin1Char('#') + key;
        label.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // The action keeps its own copies, so the merge gets the sources the label was made for.
        addAction(label, this, [this, sources, key] { m_merge(sources, key); });
    }
}

} // namespace jg
