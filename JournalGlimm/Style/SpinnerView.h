#pragma once

#include <QTimer>
#include <QWidget>

namespace jg {

// The small progress spinner of busy rows, in the soft ink. It turns only
// while it is visible and motion is allowed; otherwise it shows its resting
// frame.
class SpinnerView : public QWidget {
    Q_OBJECT

public:
    static constexpr int side = 14;

    explicit SpinnerView(QWidget* parent = nullptr);

    bool isTurning() const { return m_turn.isActive(); }

    QSize sizeHint() const override { return {side, side}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateTurning();

    QTimer m_turn;
};

} // namespace jg
