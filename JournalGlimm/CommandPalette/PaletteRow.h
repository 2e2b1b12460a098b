#pragma once

#include "JournalGlimm/CommandPalette/PaletteRecords.h"

#include <optional>
#include <QColor>
#include <QRectF>

class QPainter;

namespace jg {

// One row of the palette's list, drawn from these four values alone: the
// leading mark (a mood dot for entries and moods, the row's symbol
// otherwise), the title on one line, and on the right whether the entry was
// written, the detail and the shortcut. The selected row sits on a tinted
// rounded band, the hovered one on a faint one. Titles and details are plain
// text, never rich text.
struct PaletteRow {
    static constexpr double height = 34;
    static constexpr double horizontalPadding = 10;
    static constexpr double spacing = 10;
    static constexpr double markWidth = 18;
    static constexpr double dotSize = 9;
    static constexpr double symbolSize = 12.5;
    static constexpr double cornerRadius = 8;
    static constexpr double trailingSpacing = 5;

    CommandPaletteItem item;
    bool isSelected = false;
    bool isHovered = false;
    bool dark = false;

    // The band behind the row's content, if any: selected, else hovered.
    std::optional<QColor> background() const;
    // Paints the row filling `rect` (its full width, 34 px high).
    void paint(QPainter& painter, const QRectF& rect) const;
};

} // namespace jg
