#pragma once

#include "JournalGlimm/Sidebar/EntryFilter.h"

#include <optional>
#include <QAbstractButton>
#include <QMenu>
#include <QPointer>
#include <QRectF>

namespace jg {

class SidebarState;
class TagManagerController;

// The "Filter" button at the right of the sidebar's filter bar and its menu:
// kinds, origins, the most used tags and moods, each with how many entries it
// would show, checked when it is the active filter. Choosing the checked
// item clears the filter, any other replaces it. The menu opens on the press,
// as menu buttons do, without a nested event loop.
class SidebarFilterMenu final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr double symbolSide = 13;
    static constexpr double spacing = 3;
    static constexpr double sidePadding = 4;

    // The items of the sidebar's filter menu, counted from the listed entries
    // now; "Manage Tags…" presents `tagManager`.
    static void fill(QMenu& menu, SidebarState& sidebar, TagManagerController& tagManager);
    // "Voice · 3": an item's title and its count.
    static QString itemTitle(const QString& title, qint64 count);

    SidebarFilterMenu(SidebarState& sidebar, TagManagerController& tagManager, QWidget* parent = nullptr);

    // The menu as last filled; none before it was first opened.
    QMenu* menu() const { return m_menu; }
    // Fills the menu afresh and opens it below the button.
    void showMenu();
    // Re-reads the active filter (the button is tinted while one is set).
    void refresh();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Keeps the launch option's record of where the button is in its window.
    void measure();

    SidebarState& m_sidebar;
    TagManagerController& m_tagManager;
    QPointer<QMenu> m_menu;
};

} // namespace jg
