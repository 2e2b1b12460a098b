/*
 * Sets the filter chip, the count and the menu button in one row and keeps them in step with
 * SidebarState. The state is the single source: a click on the chip only changes the state, and
 * the widgets follow through refresh(), which is connected to the state's signals for the filter
 * and the result count. The bar holds the state by reference, so the state must outlive it.
 */
#include "JournalGlimm/Sidebar/FilterChipBar.h"

#include "JournalGlimm/L10n/EntryCountText.h"
#include "JournalGlimm/Sidebar/FilterChip.h"
#include "JournalGlimm/Sidebar/SidebarFilterMenu.h"
#include "JournalGlimm/Sidebar/SidebarLabel.h"
#include "JournalGlimm/Sidebar/SidebarState.h"
#include "JournalGlimm/Style/Fade.h"
#include "JournalGlimm/Style/Motion.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Typography.h"

#include <QHBoxLayout>
#include <QPainter>

namespace jg {

QString FilterChipBar::countText(qint64 count)
{
    return EntryCountText::entries(count);
}

// Members are initialised in the order the header declares them, so m_countFade has to stay
// declared after m_count, whose pointer it takes. The chip, the count and the menu are made
// without a parent; adding them to the row's layout makes them children of the bar, which then
// deletes them.
FilterChipBar::FilterChipBar(SidebarState& sidebar, TagManagerController& tagManager, QWidget* parent)
    : QWidget(parent), m_sidebar(sidebar), m_chip(new FilterChip),
      m_count(new SidebarLabel(Palette::inkSoft(), Typography::small())),
      m_menu(new SidebarFilterMenu(sidebar, tagManager)), m_countFade(new Fade(m_count, Motion::chipFade))
{
    setObjectName(QStringLiteral("sidebar-filter-bar"));
    setMinimumHeight(minimumHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(leadingPadding, verticalPadding, trailingPadding, verticalPadding);
    row->setSpacing(spacing);
    row->addWidget(m_chip, 0, Qt::AlignVCenter);
    row->addWidget(m_count, 0, Qt::AlignVCenter);
    // The stretch takes the spare width, which keeps the menu at the right end however long the
    // chip is.
    row->addStretch(1);
    row->addWidget(m_menu, 0, Qt::AlignVCenter);

    connect(m_chip, &QAbstractButton::clicked, this, [this] { m_sidebar.setActiveFilter(std::nullopt); });
    connect(&sidebar, &SidebarState::activeFilterChanged, this, &FilterChipBar::refresh);
    connect(&sidebar, &SidebarState::sidebarResultCountChanged, this, &FilterChipBar::refresh);
    // The signals tell only of later changes, so the state as it is now is read once here.
    refresh();
}

void FilterChipBar::refresh()
{
    const std::optional<EntryFilter>& filter = m_sidebar.activeFilter();
    m_chip->setFilter(filter);
    m_count->setText(countText(m_sidebar.sidebarResultCount()));
    // The count comes and goes with the chip.
    m_countFade->setShown(filter.has_value());
    m_menu->refresh();
}

void FilterChipBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Palette::paperDeep().resolve(StyleEnvironment::isDark(this)));
}

} // namespace jg
