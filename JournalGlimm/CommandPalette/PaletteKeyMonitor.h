#pragma once

#include <QObject>
#include <QPointer>

class QKeyEvent;
class QWidget;

namespace jg {

class CommandPaletteViewModel;

// The palette's keys while it is attached: an event filter on the
// application, installed last so it is asked before the model's own key
// filter and before menu shortcuts. A key bound to a menu item (Ctrl+K,
// Ctrl+N) first arrives as a shortcut override; the filter accepts the
// override of every key the palette will take, so the press then comes
// here instead of firing the menu item. It also notes input-method
// composition (a preedit) in the focused field, during which Return and
// Escape belong to the input method. Removed by deleting it. GUI thread only.
class PaletteKeyMonitor final : public QObject {
public:
    explicit PaletteKeyMonitor(CommandPaletteViewModel& palette);
    ~PaletteKeyMonitor() override;

    // The key's text without modifiers, as the palette compares it: the
    // lower-case letter for letter keys, else the event's text.
    static QString characters(const QKeyEvent& press);

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    bool composingIn(QWidget* window) const;

    QPointer<CommandPaletteViewModel> m_palette;
    // The widget with a preedit under way, if any.
    QPointer<QWidget> m_composing;
};

} // namespace jg
