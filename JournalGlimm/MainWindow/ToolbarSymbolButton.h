#pragma once

#include <QColor>
#include <QRectF>
#include <QToolButton>

namespace jg {

// A plain toolbar button that shows one symbol (or what a subclass paints in
// its place) in a 22 px box, on the desktop's flat tool-button panel, with no
// menu arrow. The symbol follows the palette: it is painted, never an icon
// made once.
class ToolbarSymbolButton : public QToolButton {
    Q_OBJECT

public:
    static constexpr double boxWidth = 22;
    static constexpr double symbolSide = 18;
    static constexpr double disabledOpacity = 0.4;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    explicit ToolbarSymbolButton(QWidget* parent = nullptr);

    // The box the content is centred in.
    QRectF contentBox() const;
    // Paints the content in `box` (ink by default, as symbol() names it).
    virtual void paintContent(QPainter& painter, const QRectF& box);
    // The symbol and colour of the default content.
    virtual QString symbol() const = 0;
    virtual QColor symbolColor() const;

    void paintEvent(QPaintEvent* event) override;
};

} // namespace jg
