#pragma once

#include <QWidget>

namespace jg {

// A layer over the whole window that holds one overlay view: the command
// palette or the lock screen. A view with an expanding size policy fills the
// layer and takes every click; any other sits centred at its size hint, and
// clicks beside it reach the window below.
class OverlayLayer final : public QWidget {
    Q_OBJECT

public:
    // Takes ownership of `view`; covers `parent` and stays the size of it.
    OverlayLayer(QWidget* view, QWidget* parent);

    QWidget* view() const { return m_view; }
    bool fills() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QWidget* m_view;
};

} // namespace jg
