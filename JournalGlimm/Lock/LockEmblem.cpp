/*
 * Shows one of two pictures in a fixed-size widget: a GlimmView child when a companion is set, or
 * a lock painted by the widget itself. setCompanion makes the choice, and sizeHint and paintEvent
 * follow it through m_companion. The child exists just as long as a companion is set, so the two
 * pictures are not drawn together.
 */
#include "JournalGlimm/Lock/LockEmblem.h"

#include "JournalGlimm/Style/AccessibleDecoration.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/SymbolMark.h"

#include <cmath>
#include <QPainter>

namespace jg {

LockEmblem::Layout LockEmblem::lockLayout()
{
    // With the constants, the size is 64 by 96. The circle spans y 20 to 84, because (88 - 64) / 2
    // adds 12 to the top padding of 8, and the 34-wide symbol is centred on it at (32, 52).
    Layout layout;
    layout.size = QSizeF(circleSide, topPadding + symbolHeight);
    layout.circle = QRectF(0, topPadding + (symbolHeight - circleSide) / 2, circleSide, circleSide);
    layout.symbol = QRectF(0, 0, symbolSide, symbolSide);
    layout.symbol.moveCenter(layout.circle.center());
    return layout;
}

GlimmView::Inputs LockEmblem::companionInputs(GlimmCharacter companion, DecorationLevel decoration)
{
    GlimmView::Inputs inputs;
    inputs.state = GlimmState::idle;
    inputs.level = 0;
    inputs.anchor = QPointF(0.5, 0.52);
    inputs.orbitCenter = QPointF(0, 0);
    inputs.orbitRadius = QSizeF(110, 20);
    inputs.writingDrift = 70;
    inputs.focus = std::nullopt;
    inputs.restOffset = QPointF(0, 0);
    inputs.leaning = false;
    inputs.waving = false;
    inputs.scale = 1.4;
    inputs.glow = true;
    inputs.compact = false;
    inputs.character = companion;
    inputs.still = false;
    inputs.decoration = decoration;
    inputs.frameInterval = std::nullopt;
    return inputs;
}

LockEmblem::LockEmblem(std::shared_ptr<ModelClock> clock, QWidget* parent)
    : QWidget(parent), m_clock(std::move(clock))
{
    AccessibleDecoration::hide(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LockEmblem::setCompanion(std::optional<GlimmCharacter> companion, DecorationLevel decoration)
{
    m_companion = companion;
    if (!companion) {
        delete m_glimm;
        m_glimm = nullptr;
    } else if (m_glimm == nullptr) {
        m_glimm = new GlimmView(companionInputs(*companion, decoration), m_clock, this);
        m_glimm->setGeometry(QRect(QPoint(0, 0), companionSize.toSize()));
        m_glimm->show();
    } else {
        m_glimm->setInputs(companionInputs(*companion, decoration));
    }
    // The size hint changes between 64 by 96 and 160 by 100 when the kind of picture changes, and
    // the Fixed policy ties the widget to its hint, so a repaint alone would leave the old size.
    updateGeometry();
    update();
}

QSize LockEmblem::sizeHint() const
{
    const QSizeF size = m_companion ? companionSize : lockLayout().size;
    return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

void LockEmblem::paintEvent(QPaintEvent*)
{
    if (m_companion) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Layout parts = lockLayout();
    paintAccentEmblem(painter, parts.circle, parts.symbol, lockSymbol(), StyleEnvironment::isDark(this));
}

} // namespace jg
