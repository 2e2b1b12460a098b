#pragma once

#include "JournalGlimm/Style/DynamicColor.h"

#include <QRectF>
#include <QWidget>

class QPainter;

namespace jg {

// The tinted card of notices (missing keys, failures, waiting entries,
// variants): paper, the tint at 8 % over it and a hairline of the tint at
// 22 % inside the edge. It casts no shadow. Callers tint it with accent or
// record.
class NoticeCard : public QWidget {
    Q_OBJECT

public:
    static constexpr double fillOpacity = 0.08;
    static constexpr double borderOpacity = 0.22;

    static void paint(QPainter& painter, const QRectF& card, const DynamicColor& tint, double radius,
                      bool dark);

    explicit NoticeCard(const DynamicColor& tint, double radius = 10, QWidget* parent = nullptr);

protected:
    // Lays the card out as one row, `inset` in from every edge and `spacing`
    // apart: the place of the symbol (a `symbolSide` square the card paints
    // into, letting clicks through), the message taking the width there is,
    // then the buttons, hidden until the card shows them. The card's height
    // follows its width.
    void layOutRow(QWidget* symbol, double symbolSide, QWidget* message, const QList<QWidget*>& buttons,
                   int inset, int spacing);

    void paintEvent(QPaintEvent* event) override;

private:
    DynamicColor m_tint;
    double m_radius;
};

} // namespace jg
