#pragma once

#include <optional>
#include <QPointer>
#include <QSize>
#include <QWidget>

namespace jg {

// Keeps a sheet's window resizable and never smaller than its content
// needs, and gives it its first size from the window it belongs to. The
// first size is given once per window, so a size the user drags to stays.
class SheetWindowKeeper {
public:
    static constexpr QSize minimumSize{560, 460};
    static constexpr QSize largestFirstSize{680, 560};
    static constexpr QSize firstSizeWithoutParent{620, 520};
    // How much smaller than its parent's content the sheet starts.
    static constexpr QSize parentMargin{60, 40};

    // The first size for a parent whose content is `parentContent` (none:
    // no parent window).
    static QSize firstSize(const std::optional<QSize>& parentContent);

    // Applies the limits and the first size to `window`; nothing for none,
    // for a widget that is not a window, or for the window already kept.
    void attach(QWidget* window);
    QWidget* window() const { return m_window; }

private:
    QPointer<QWidget> m_window;
};

} // namespace jg
