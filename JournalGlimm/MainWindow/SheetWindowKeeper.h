#pragma once

#include <optional>
#include <QPointer>
#include <QSize>
#include <QWidget>

namespace jg {

// Keeps a sheet's window resizable and never smaller than its content
// needs, and gives it its first size from the window it belongs to. Each
// sheet owns one with its own sizes and attaches it to its window when the
// sheet is first shown:
//
//     SheetWindowKeeper m_keeper{{620, 520}, {720, 640}};
//     void showEvent(QShowEvent*) override { m_keeper.attach(window()); … }
//
// The first size is given once per window, so a size the user drags to
// stays; a later window (the sheet shown again in a new one) gets its own.
class SheetWindowKeeper {
public:
    // How much smaller than its parent's content the sheet starts.
    static constexpr QSize parentMargin{60, 40};

    // `minimum`: the smallest size the window may take, by a drag or in
    // code. `preferred`: the largest first size, taken when the parent is
    // large enough. `withoutParent`: the first size of a window without a
    // parent, `preferred` unless given.
    SheetWindowKeeper(QSize minimum, QSize preferred, std::optional<QSize> withoutParent = std::nullopt);

    QSize minimum() const { return m_minimum; }
    QSize preferred() const { return m_preferred; }
    QSize withoutParent() const { return m_withoutParent; }

    // The first size for a parent whose content is `parentContent` (none:
    // no parent window): the parent less `parentMargin`, no larger than
    // `preferred` and no smaller than `minimum`.
    QSize firstSize(const std::optional<QSize>& parentContent) const;

    // Applies the limits, a size grip (on a dialog) and the first size to
    // `window`; nothing for none, for a widget that is not a window, or for
    // the window already kept.
    void attach(QWidget* window);
    QWidget* window() const { return m_window; }

private:
    QSize m_minimum;
    QSize m_preferred;
    QSize m_withoutParent;
    QPointer<QWidget> m_window;
};

} // namespace jg
