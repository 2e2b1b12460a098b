#pragma once

#include <optional>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;

namespace jg {

// The round mood dot of calendar cells, sidebar rows, filter chips and the
// palette: the mood's colour with a 1 px ring inside its edge (rings vanish
// in the dark appearance). It takes the stored mood word as written; any
// word the vocabulary does not know, and no mood, show in inkSoft.
class MoodDotShape : public QWidget {
    Q_OBJECT

public:
    static constexpr double ringWidth = 1;

    // Paints the dot in the circle of the smaller side centred in `rect`;
    // lists that draw rows themselves call this.
    static void paint(QPainter& painter, const QRectF& rect, const std::optional<QString>& mood, bool dark);

    explicit MoodDotShape(std::optional<QString> mood = std::nullopt, double size = 8,
                          QWidget* parent = nullptr);

    const std::optional<QString>& mood() const { return m_mood; }
    double diameter() const { return m_size; }
    void setMood(const std::optional<QString>& mood);
    void setDiameter(double size);

    void refresh();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QString> m_mood;
    double m_size;
};

} // namespace jg
