#pragma once

#include <functional>
#include <QDialog>

namespace jg {

// A window-modal sheet of the main window around one feature's view. Closing
// it by any means (its view's own way out, Escape, the window's close button)
// ends it with `finished`; a sheet that is not `dismissable` ignores Escape
// and the close button, so only its view closes it. A dismissable sheet's
// view may refuse those for a while (work it must not leave). Hiding or
// deleting the sheet ends nothing.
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

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* m_view;
    bool m_dismissable;
    std::function<bool()> m_mayDismiss;
};

} // namespace jg
