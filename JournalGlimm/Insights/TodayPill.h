#pragma once

#include <functional>
#include <optional>
#include <QAbstractButton>
#include <QColor>

namespace jg {

// The calendar header's way back to the current month: "Today" on a 26 px
// capsule. Enabled, accent text on a faint accent fill that deepens under
// the pointer; disabled (the current month is shown), soft text on a clear
// capsule with a rule ring, and it takes no clicks.
class TodayPill final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int height = 26;
    static constexpr int sidePadding = 11;
    static constexpr double textSize = 12;
    static constexpr double restingFill = 0.12;
    static constexpr double hoveredFill = 0.2;
    static constexpr double ringWidth = 1;

    struct Colors {
        QColor text;
        QColor fill;
        std::optional<QColor> ring;

        bool operator==(const Colors&) const = default;
    };

    explicit TodayPill(std::function<void()> action, QWidget* parent = nullptr);

    bool isHovering() const { return m_hovering; }
    Colors colors(bool dark) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setHovering(bool hovering);

    bool m_hovering = false;
};

} // namespace jg
