/*
 * Holds a copy of the shown plan's items and serves them to the list as checkable rows. refresh()
 * compares the new items with that copy and sends the mildest change signal that fits. Check marks
 * are not copied, so they have their own signal in refreshChecks().
 */
#include "JournalGlimm/Tags/PreviewListModel.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Tags/FindReplaceController.h"

#include <algorithm>

namespace jg {

PreviewListModel::PreviewListModel(FindReplaceController& controller, QObject* parent)
    : QAbstractListModel(parent), m_controller(controller)
{
    refresh();
}

// Relies on a current plan being present, and returns a pointer into the controller's plan, so use
// it at once and don't keep it.
const ReplacePlan* PreviewListModel::shownPlan(const FindReplaceController& controller)
{
    return controller.planIsCurrent() ? &*controller.plan() : nullptr;
}

bool PreviewListModel::isChecked(int row) const
{
    return !m_controller.unchecked().contains(m_items.at(row).id);
}

int PreviewListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant PreviewListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size()) {
        return {};
    }
    const ReplacePlan::Item& shown = m_items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return shown.title;
    case Qt::AccessibleTextRole:
        return L10n::format(QStringLiteral("Include %@"), shown.title);
    case Qt::CheckStateRole:
        return isChecked(index.row()) ? Qt::Checked : Qt::Unchecked;
    case idRole:
        return shown.id;
    default:
        return {};
    }
}

Qt::ItemFlags PreviewListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren;
}

void PreviewListModel::refresh()
{
    const ReplacePlan* plan = shownPlan(m_controller);
    QList<ReplacePlan::Item> items = plan ? plan->items : QList<ReplacePlan::Item>();
    // Different entries or a different order need a reset, which loses the scroll position; the
    // same ids with new contents only need a new layout.
    const bool sameRows = std::equal(items.cbegin(), items.cend(), m_items.cbegin(), m_items.cend(),
                                     [](const auto& a, const auto& b) { return a.id == b.id; });
    if (!sameRows) {
        beginResetModel();
        m_items = std::move(items);
        endResetModel();
        return;
    }
    if (items == m_items) {
        return;
    }
    // Heights may change with a snippet: the list lays its rows out again.
    emit layoutAboutToBeChanged();
    m_items = std::move(items);
    emit layoutChanged();
}

void PreviewListModel::refreshChecks()
{
    if (!m_items.isEmpty()) {
        // Names only the check role: a toggled mark changes no row's height.
        emit dataChanged(index(0), index(int(m_items.size()) - 1), {Qt::CheckStateRole});
    }
}

} // namespace jg
