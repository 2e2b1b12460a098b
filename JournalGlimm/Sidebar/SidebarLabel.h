#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

namespace jg {

class DynamicColor;

// One line of sidebar text painted in a palette colour, so it follows the
// style and the appearance like the painted views around it. With an elide
// mode it may shrink, cutting the text where the mode says; without one it
// keeps its ideal width.
class SidebarLabel final : public QWidget {
    Q_OBJECT

public:
    SidebarLabel(const DynamicColor& color, QFont font, Qt::TextElideMode elide = Qt::ElideNone,
                 QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    void setText(const QString& text);
    void setAlignment(Qt::Alignment alignment);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const DynamicColor& m_color;
    QFont m_font;
    Qt::TextElideMode m_elide;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QString m_text;
};

} // namespace jg
