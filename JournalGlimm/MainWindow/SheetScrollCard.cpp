/*
 * Nests the column's widget in a centring wrapper and that in a scroll area, which fills this
 * widget up to a one-pixel edge.
 */
#include "JournalGlimm/MainWindow/SheetScrollCard.h"

#include "JournalGlimm/EntryPage/ClearScrollArea.h"
#include "JournalGlimm/Style/CentredColumn.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace jg {

SheetScrollCard::SheetScrollCard(int columnWidth, const QMargins& columnMargins, int columnSpacing,
                                 QWidget* parent)
    : QWidget(parent)
{
    auto* inside = new QVBoxLayout(this);
    // Clear of the card's hairline, which the scroll bar would cover.
    inside->setContentsMargins(1, 1, 1, 1);

    m_columnWidget = new QWidget;
    m_column = new QVBoxLayout(m_columnWidget);
    m_column->setContentsMargins(columnMargins);
    m_column->setSpacing(columnSpacing);

    m_scroll = new QScrollArea;
    ClearScrollArea::setUp(*m_scroll, new CentredColumn(m_columnWidget, columnWidth));
    // Follows the shared set-up, so that this policy is the one in force.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Entering the layout also gives the area its parent.
    inside->addWidget(m_scroll);
}

} // namespace jg
