/*
 * Draws a fixed-size toast card and turns mouse clicks on it into one of two callbacks. layout()
 * is the one source of geometry: the constructor takes the child widgets' places from it, and both
 * paint methods call it again, so drawing and hit areas agree. figure() picks what stands on the
 * left; the mascot is a child widget that paints itself, while the pencil icons are painted by the
 * card. The close button is a child too, so its clicks don't reach the card's mouse handlers.
 */
#include "JournalGlimm/Panels/ToastView.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Mascot/GlimmView.h"
#include "JournalGlimm/Panels/FloatingPanel.h"
#include "JournalGlimm/Style/ElidedLine.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StarPaths.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/Typography.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QTransform>

namespace jg {

namespace {

constexpr QSizeF figureSlotSize{52, 56};
constexpr QSizeF mascotSize{64, 72};
constexpr double closeSymbolSide = 8;

// layout() measures with this font and paintEvent() draws with it; a change here moves both text
// lines, as the column is centred by their heights.
QFont toastCapsFont()
{
    QFont font = Typography::systemFont(10.5, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return font;
}

QFont messageFont()
{
    return Typography::systemFont(15, QFont::DemiBold, Typography::Design::serif);
}

// The close button: a small cross that gains a round backing while the
// pointer is over it.
class CloseButton final : public QAbstractButton {
public:
    explicit CloseButton(QWidget* parent) : QAbstractButton(parent)
    {
        // Without a focus policy a click leaves the keyboard where it was; WA_Hover repaints the
        // button as the pointer enters and leaves, which paintEvent() needs for its backing.
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_Hover);
        setAccessibleName(L10n::string(QStringLiteral("Close")));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = StyleEnvironment::isDark(this);
        const bool hovering = underMouse();
        if (hovering) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Palette::paperDeep().resolve(dark));
            painter.drawEllipse(QRectF(rect()));
        }
        const QRectF symbol(QRectF(rect()).center() - QPointF(closeSymbolSide / 2, closeSymbolSide / 2),
                            QSizeF(closeSymbolSide, closeSymbolSide));
        Symbols::paint(painter, symbol, QStringLiteral("xmark"),
                       (hovering ? Palette::ink() : Palette::inkSoft()).resolve(dark));
    }
};

} // namespace

ToastView::Figure ToastView::figure(const std::optional<GlimmCharacter>& companion,
                                    DecorationLevel decoration)
{
    // Minimal decoration wins over a companion. A result of mascot therefore guarantees that
    // `companion` holds a value, which the constructor relies on.
    if (decoration == DecorationLevel::minimal) {
        return Figure::pencil;
    }
    return companion ? Figure::mascot : Figure::pencilWithSparkle;
}

ToastView::Layout ToastView::layout()
{
    Layout parts;
    parts.card = QRectF(0, 0, width, height);
    // (76 - 56) / 2 puts the slot at y 10, so it spans x 12 to 64 with its centre at (38, 38); the
    // mascot's 64 × 72 then starts at (6, 2).
    parts.figureSlot =
        QRectF(QPointF(leadingPadding, (height - figureSlotSize.height()) / 2), figureSlotSize);
    // The mascot is drawn larger than its room, over the card's margins.
    parts.mascot = QRectF(
        parts.figureSlot.center() - QPointF(mascotSize.width() / 2, mascotSize.height() / 2), mascotSize);
    const double textLeft = parts.figureSlot.right() + spacing;
    // Text runs from 64 + 10 = 74 to 340 - 30 = 310, 236 px wide, and stops 6 px before the close
    // button at 316.
    const double textWidth = width - trailingPadding - textLeft;
    const double capsHeight = QFontMetricsF(toastCapsFont()).height();
    const double messageHeight = QFontMetricsF(messageFont()).height();
    // Centres both lines and their gap as one block: heights of 13 and 18 would give (76 - 13 - 3
    // - 18) / 2 = 21, with the message at 37.
    const double top = (height - capsHeight - columnSpacing - messageHeight) / 2;
    parts.caps = QRectF(textLeft, top, textWidth, capsHeight);
    parts.message = QRectF(textLeft, top + capsHeight + columnSpacing, textWidth, messageHeight);
    parts.close = QRectF(width - closeInset - closeSide, closeInset, closeSide, closeSide);
    const QPointF iconCentre = parts.figureSlot.center();
    // Centre at (52, 23), about 20.5 px from the icon's centre, so the sparkle sits on the rim of
    // the circle of radius 20.
    parts.sparkle = QRectF(iconCentre + QPointF(14, -15) - QPointF(sparkleSide / 2, sparkleSide / 2),
                           QSizeF(sparkleSide, sparkleSide));
    return parts;
}

ToastView::ToastView(Content content, std::function<void()> open, std::function<void()> close,
                     std::shared_ptr<ModelClock> clock, QWidget* parent)
    : QWidget(parent), m_content(std::move(content)), m_open(std::move(open)), m_close(new CloseButton(this))
{
    setFixedSize(width, height);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(m_content.title + QStringLiteral(". ") + m_content.message);
    const Layout parts = layout();
    if (figure(m_content.companion, m_content.decoration) == Figure::mascot) {
        GlimmView::Inputs inputs;
        inputs.state = GlimmState::done;
        inputs.character = *m_content.companion;
        inputs.decoration = m_content.decoration;
        inputs.scale = 0.9;
        inputs.glow = false;
        m_mascot = new GlimmView(inputs, std::move(clock), this);
        m_mascot->setGeometry(parts.mascot.toRect());
        // Clicks on the figure open the entry like the rest of the card.
        m_mascot->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_close->setGeometry(parts.close.toRect());
    m_close->raise();
    connect(m_close, &QAbstractButton::clicked, this, [close = std::move(close)] {
        if (close) {
            close();
        }
    });
}

void ToastView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = StyleEnvironment::isDark(this);
    const Layout parts = layout();
    FloatingPanel::paintCard(painter, parts.card, dark);
    if (!m_mascot) {
        paintIcon(painter, dark);
    }
    painter.setFont(toastCapsFont());
    painter.setPen(Palette::accentText().resolve(dark));
    painter.drawText(parts.caps, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     L10n::locale().toUpper(L10n::string(QStringLiteral("Entry ready"))));
    painter.setFont(messageFont());
    painter.setPen(Palette::ink().resolve(dark));
    // A long name is cut to the 236 px of its line; the accessible name keeps it whole.
    const QString shown =
        ElidedLine::rightElided(m_content.message, QFontMetricsF(messageFont()), parts.message.width());
    painter.drawText(parts.message, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

void ToastView::paintIcon(QPainter& painter, bool dark) const
{
    const Layout parts = layout();
    const QPointF centre = parts.figureSlot.center();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::withOpacity(Palette::accent().resolve(dark), 0.12));
    painter.drawEllipse(centre, iconCircle / 2, iconCircle / 2);
    Symbols::paint(painter,
                   QRectF(centre - QPointF(pencilSide / 2, pencilSide / 2), QSizeF(pencilSide, pencilSide)),
                   QStringLiteral("pencil"), Palette::accentText().resolve(dark));
    if (figure(m_content.companion, m_content.decoration) == Figure::pencilWithSparkle) {
        QTransform place;
        // Qt applies the scaling to the points first, then the move: (1, 0) becomes (5.5, 0) and
        // lands at (57.5, 23).
        place.translate(parts.sparkle.center().x(), parts.sparkle.center().y());
        place.scale(sparkleSide / 2, sparkleSide / 2);
        painter.fillPath(place.map(SparkleShape::unit()), Palette::gold().resolve(dark));
    }
}

void ToastView::mousePressEvent(QMouseEvent* event)
{
    // Another button pressed while the left one is held resets this, so that click is dropped.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void ToastView::mouseReleaseEvent(QMouseEvent* event)
{
    // The widget that took the press gets the release even outside its bounds; the rect() test
    // lets the user drag off the card to cancel.
    const bool clicked =
        m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    // Last, after the state is reset: the callback may take the card away, and nothing here
    // touches it afterwards.
    if (clicked && m_open) {
        m_open();
    }
}

} // namespace jg
