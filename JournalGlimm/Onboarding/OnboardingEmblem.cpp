/*
 * Shows either a live companion view as a child widget or a symbol painted by the emblem itself.
 * setLook decides between the two and creates, updates or deletes the child; sizeHint and
 * paintEvent ask the same showsSymbol, so size, painting and child agree.
 */
#include "JournalGlimm/Onboarding/OnboardingEmblem.h"

#include "JournalGlimm/Style/AccessibleDecoration.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/SymbolMark.h"

#include <cmath>
#include <QPainter>

namespace jg {

OnboardingEmblem::SymbolLayout OnboardingEmblem::symbolLayout()
{
    SymbolLayout layout;
    layout.size = QSizeF(circleSide, symbolHeight);
    // The circle is centred in the height: (96 - 64) / 2 = 16, so it spans y 16 to 80. The 26 px
    // symbol shares its centre (32, 48) and starts at (19, 35).
    layout.circle = QRectF(0, (symbolHeight - circleSide) / 2, circleSide, circleSide);
    layout.symbol = QRectF(0, 0, symbolSide, symbolSide);
    layout.symbol.moveCenter(layout.circle.center());
    return layout;
}

// The mascot's defaults (at rest, its reference size, with its glow) but
// for where it stands, whether it waves and who it is.
GlimmView::Inputs OnboardingEmblem::companionInputs(GlimmCharacter companion, DecorationLevel decoration,
                                                    bool waving)
{
    GlimmView::Inputs inputs;
    inputs.anchor = QPointF(0.5, 0.56);
    inputs.waving = waving;
    inputs.character = companion;
    inputs.decoration = decoration;
    return inputs;
}

OnboardingEmblem::OnboardingEmblem(const Look& look, std::shared_ptr<ModelClock> clock, QWidget* parent)
    : QWidget(parent), m_clock(std::move(clock))
{
    AccessibleDecoration::hide(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setLook(look);
}

void OnboardingEmblem::setLook(const Look& look)
{
    m_look = look;
    if (look.showsSymbol()) {
        // The pointer is cleared with the view, as a later companion look tests it for null to
        // decide whether to build a new one.
        delete m_glimm;
        m_glimm = nullptr;
    } else {
        // The companion can be dereferenced here because showsSymbol is true whenever it is
        // absent.
        const GlimmView::Inputs inputs = companionInputs(*look.companion, look.decoration, look.waving);
        if (m_glimm == nullptr) {
            m_glimm = new GlimmView(inputs, m_clock, this);
            m_glimm->setGeometry(QRect(QPoint(0, 0), companionSize.toSize()));
            // A child added to a parent already on screen stays hidden until it is shown.
            m_glimm->show();
        } else {
            m_glimm->setInputs(inputs);
        }
    }
    // The two forms differ in width, 64 against 160, so the layout has to ask for the size again.
    updateGeometry();
    update();
}

QSize OnboardingEmblem::sizeHint() const
{
    const QSizeF size = m_look.showsSymbol() ? symbolLayout().size : companionSize;
    return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

void OnboardingEmblem::paintEvent(QPaintEvent*)
{
    if (!m_look.showsSymbol()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const SymbolLayout parts = symbolLayout();
    paintAccentEmblem(painter, parts.circle, parts.symbol, m_look.glyph, StyleEnvironment::isDark(this));
}

} // namespace jg
