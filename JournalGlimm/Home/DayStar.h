#pragma once

#include <QRectF>
#include <QWidget>

class QPainter;

namespace jg {

class SpringAnimation;

// The small gold star beside the home page's day number once the day has an
// entry: the mascot's four-point sparkle filled with gold, in a soft gold
// glow. The widget reaches `glowMargin` beyond the star on every side, room
// for the glow. It comes and goes by fading in from a third of its size with
// a little overshoot (at once under reduced motion), and takes no clicks.
class DayStar : public QWidget {
    Q_OBJECT

public:
    static constexpr double side = 7;
    static constexpr double glowMargin = 4;
    static constexpr double glowOpacity = 0.6;
    static constexpr double glowRadius = 2;
    // Where it starts from and shrinks to.
    static constexpr double hiddenScale = 0.3;

    // The star filling the square of the smaller side centred in `frame`.
    static void paint(QPainter& painter, const QRectF& frame, bool dark);

    explicit DayStar(QWidget* parent = nullptr);

    // Where the star itself sits, in the parent's coordinates.
    void setStarFrame(const QRectF& frame);
    QRectF starFrame() const;

    // Shows or hides it, moving there unless `animated` is false.
    void setShown(bool shown, bool animated);
    bool isShown() const { return m_shown; }
    // 0 hidden … 1 shown; above 1 while it overshoots.
    double presence() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SpringAnimation* m_presence;
    bool m_shown = false;
};

} // namespace jg
