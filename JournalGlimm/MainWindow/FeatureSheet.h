#pragma once

#include <functional>
#include <QDialog>
#include <QSet>

namespace jg {

// A window-modal sheet of the main window around one feature's view. Closing
// it by any means (its view's own way out, Escape, the window's close button)
// ends it with `finished`; a sheet that is not `dismissable` ignores Escape
// and the close button, so only its view closes it. A dismissable sheet's
// view may refuse those for a while (work it must not leave). Hiding or
// deleting the sheet ends nothing.
//
// Keys pressed in the sheet stay the sheet's: a key still held down when it
// closes (the Return or Escape that closed it, a letter typed on the way
// out) repeats and is released in the window behind it, where it would type
// into whatever has the keyboard there; those presses and releases are
// swallowed until the key is let go.
class FeatureSheet final : public QDialog {
    Q_OBJECT

public:
    // Takes ownership of `view`.
    FeatureSheet(QWidget* view, bool dismissable, QWidget* parent);

    QWidget* view() const { return m_view; }
    bool isDismissable() const { return m_dismissable; }
    // Asked before Escape or the close button end the sheet; the view sets it.
    void setMayDismiss(std::function<bool()> mayDismiss) { m_mayDismiss = std::move(mayDismiss); }
    bool mayDismiss() const { return m_dismissable && (!m_mayDismiss || m_mayDismiss()); }

public slots:
    void reject() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* m_view;
    // Keys pressed inside the sheet and not released yet.
    QSet<int> m_heldKeys;
    bool m_dismissable;
    std::function<bool()> m_mayDismiss;
};

} // namespace jg
