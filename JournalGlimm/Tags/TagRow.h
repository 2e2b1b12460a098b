#pragma once

#include <QDateTime>
#include <QRectF>
#include <QStyledItemDelegate>

namespace jg {

class TagManagerController;

// One row of the tag list, drawn and hit-tested by this delegate: the check
// box that ticks the tag, "#name" (shortened in the middle) with the badge
// of a tag spelled several ways, the entry count, the last use and the two
// action buttons. The rename field takes the name's place while the
// controller renames this row's tag. The list's items carry the tag's
// exact name (display role), count and last use (the roles below).
class TagRow final : public QStyledItemDelegate {
    Q_OBJECT

public:
    enum Role { countRole = Qt::UserRole + 1, lastUsedRole };

    static constexpr int height = 34;
    static constexpr QMargins rowInsets{6, 2, 6, 2};
    static constexpr int contentInset = 3;
    static constexpr int spacing = 8;
    static constexpr int nameSpacing = 5;
    static constexpr int checkBoxSide = 16;
    static constexpr int countWidth = 60;
    static constexpr int lastUsedWidth = 96;
    static constexpr int actionsWidth = 52;
    static constexpr int actionSpacing = 2;
    static constexpr int actionSide = 16;
    static constexpr double nameSize = 14;
    static constexpr double badgeSize = 9.5;
    static constexpr double selectionOpacity = 0.18;

    enum class Part { none, checkBox, name, badge, showEntries, actions };

    // Where each part of a row lies; the badge is empty without variants.
    struct Layout {
        QRectF checkBox;
        QRectF name;
        QRectF badge;
        QRectF count;
        QRectF lastUsed;
        QRectF showEntries;
        QRectF actions;
    };
    static Layout layout(const QRect& row, double nameWidth, bool hasVariants);
    static Part partAt(const Layout& layout, const QPointF& point);

    // EN DASH for a tag no dated entry carries, "Today" for one used today,
    // else the date in the interface's short form (3 Mar 2025).
    static QString lastUsedText(const QDateTime& date, const QDateTime& now = QDateTime::currentDateTime());

    explicit TagRow(TagManagerController& controller, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The layout of the row at `index` drawn in `rect`, and the part of it
    // at `point`; the list acts on clicks by these.
    Layout layoutFor(const QRect& rect, const QModelIndex& index) const;
    Part partAt(const QRect& rect, const QModelIndex& index, const QPointF& point) const;

protected:
    // The rename field handles its own keys and focus: the item views'
    // editor filter would commit on losing the focus and take Return and
    // Escape before the field sees them.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool hasVariants(const QString& name) const;

    TagManagerController& m_controller;
};

} // namespace jg
