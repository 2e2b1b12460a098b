#pragma once

#include "JournalCore/Tags/ReplacePlan.h"

#include <QAbstractListModel>
#include <QList>

namespace jg {

class FindReplaceController;

// The entries of the replace preview as a list: the items of the
// controller's plan while that plan is current (a plan made for another find
// text is never listed), none otherwise. The check state is read from the
// controller each time it is asked for. GUI thread only.
class PreviewListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { idRole = Qt::UserRole + 1 };

    explicit PreviewListModel(FindReplaceController& controller, QObject* parent = nullptr);

    // The plan the list shows: the controller's while it is current.
    static const ReplacePlan* shownPlan(const FindReplaceController& controller);

    const ReplacePlan::Item& item(int row) const { return m_items.at(row); }
    bool isChecked(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Takes the shown plan anew. Rows keep their place when the same entries
    // are listed in the same order, so the list keeps its scroll position.
    void refresh();
    // The check marks changed.
    void refreshChecks();

private:
    FindReplaceController& m_controller;
    QList<ReplacePlan::Item> m_items;
};

} // namespace jg
