#pragma once

#include <QString>
#include <QWidget>

namespace jg {

class Fade;
class FilterChip;
class SidebarFilterMenu;
class SidebarLabel;
class SidebarState;
class TagManagerController;

// The bar above the sidebar list: the active filter as a chip with the
// number of entries it shows, and the filter menu at the right end.
class FilterChipBar final : public QWidget {
    Q_OBJECT

public:
    static constexpr int leadingPadding = 12;
    static constexpr int trailingPadding = 8;
    static constexpr int verticalPadding = 4;
    static constexpr int spacing = 8;
    static constexpr int minimumHeight = 30;

    // "1 entry", else "%d entries" (0 included).
    static QString countText(qint64 count);

    FilterChipBar(SidebarState& sidebar, TagManagerController& tagManager, QWidget* parent = nullptr);

    FilterChip* chip() const { return m_chip; }
    SidebarLabel* count() const { return m_count; }
    SidebarFilterMenu* menuButton() const { return m_menu; }

    // Re-reads the active filter and the result count.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SidebarState& m_sidebar;
    FilterChip* m_chip;
    SidebarLabel* m_count;
    SidebarFilterMenu* m_menu;
    Fade* m_countFade;
};

} // namespace jg
