#pragma once

#include <QMargins>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace jg {

// The place of a sheet's paper card whose content scrolls: a column at most
// `columnWidth` wide, centred, inside a clear scroll area. The card itself
// is painted by the sheet behind this place, so that the card, not its
// shadow, keeps the sheet's insets.
class SheetScrollCard final : public QWidget {
    Q_OBJECT

public:
    SheetScrollCard(int columnWidth, const QMargins& columnMargins, int columnSpacing, QWidget* parent = nullptr);

    // The column's layout and the widget that holds it, which parents the
    // rows kept aside while they do not apply.
    QVBoxLayout* column() const { return m_column; }
    QWidget* columnWidget() const { return m_columnWidget; }
    QScrollArea* scrollArea() const { return m_scroll; }

private:
    QWidget* m_columnWidget;
    QVBoxLayout* m_column;
    QScrollArea* m_scroll;
};

} // namespace jg
