#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace jg {

class DynamicColor;

// A block of the home page's text painted in a palette colour, so it follows
// the style and the appearance like the painted views around it: wrapped to
// its width up to a number of lines (one: a single line cut short at its
// end), each line placed by the alignment. It asks for the width of its text
// up to `widest`, and for the height its lines take at the width it gets.
class HomeText : public QWidget {
    Q_OBJECT

public:
    HomeText(const DynamicColor& color, QFont font, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    void setText(const QString& text);
    const DynamicColor& color() const { return *m_color; }
    void setColor(const DynamicColor& color);
    const QFont& font() const { return m_font; }
    // 0: as many as the text needs.
    void setMaximumLines(int lines);
    void setAlignment(Qt::Alignment alignment);
    void setWidest(int width);

    // The lines painted at the present width.
    QStringList shownLines() const;
    QStringList linesFor(double width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const DynamicColor* m_color;
    QFont m_font;
    QString m_text;
    int m_maximumLines = 0;
    int m_widest = QWIDGETSIZE_MAX;
    Qt::Alignment m_alignment = Qt::AlignHCenter;
};

} // namespace jg
