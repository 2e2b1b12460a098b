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
    void paintEvent(QPaintEvent* event) override;

private:
    DynamicColor m_tint;
    double m_radius;
};

} // namespace jg
