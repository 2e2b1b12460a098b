#pragma once

#include "JournalGlimm/Mascot/GlimmView.h"

namespace jg {

// The mascot drawn at an opacity of its own, so it can fade in and out of
// the entry card's corner. The opacity is applied to the painter: through
// a graphics effect (a pixmap of its own) the figure came out blank.
class FadingGlimmView final : public GlimmView {
    Q_OBJECT

public:
    using GlimmView::GlimmView;

    double opacity() const { return m_opacity; }
    void setOpacity(double opacity);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_opacity = 1;
};

} // namespace jg
