#pragma once

#include <QFont>
#include <QRectF>
#include <QString>
#include <QWidget>

namespace jg {

// The streak line of the calendar's month card: a gold four-point star with a
// hairline of the happy mood's ring, then the text in inkSoft on one line.
// The star is decoration; screen readers hear the text alone. It keeps its
// ideal size.
class StreakLabel : public QWidget {
    Q_OBJECT

public:
    static constexpr double spacing = 5;
    static constexpr double outlineWidth = 0.5;
    static constexpr double defaultStarSize = 11;
    // The month card's: 12.5 px, medium.
    static QFont defaultFont();

    struct Layout {
        QRectF star;
        QRectF text;
        QSizeF size;

        bool operator==(const Layout&) const = default;
    };
    static Layout layout(const QString& text, double starSize, const QFont& font);

    explicit StreakLabel(QString text, double starSize = defaultStarSize, QFont font = defaultFont(),
                         QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    void setText(const QString& text);

    void refresh();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    double m_starSize;
    QFont m_font;
};

} // namespace jg
