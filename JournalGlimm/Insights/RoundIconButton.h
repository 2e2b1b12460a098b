#pragma once

#include <functional>
#include <QAbstractButton>
#include <QColor>
#include <QString>

namespace jg {

// A small round button of the calendar's header: a symbol in inkSoft in a
// 26 px circle with a 1 px rule ring inside its edge, filled with paperDeep
// while the pointer is over it. Its label is both the tooltip and the name a
// screen reader reads; the circle is the hit area.
class RoundIconButton final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int diameter = 26;
    static constexpr double symbolSize = 11;
    static constexpr double ringWidth = 1;

    RoundIconButton(QString symbol, const QString& label, std::function<void()> action,
                    QWidget* parent = nullptr);

    const QString& symbol() const { return m_symbol; }
    bool isHovering() const { return m_hovering; }
    // The circle's fill: paperDeep while hovered, clear otherwise.
    QColor fill(bool dark) const;

    QSize sizeHint() const override { return {diameter, diameter}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    void setHovering(bool hovering);

    QString m_symbol;
    bool m_hovering = false;
};

} // namespace jg
