/*
 * Lays out and paints the card shown after a deletion, with a live countdown and a link that runs
 * the undo action. The expiry comes from the model's record through readRecord(); a timer just
 * asks for repaints, and each repaint works out the seconds left from the model's clock. layout()
 * gives places relative to the card, and cardRect() shifts the card inside the widget to leave
 * room for its shadow. Sizing, painting and the link's position all build on these two, so they
 * agree.
 */
#include "JournalGlimm/MainWindow/DeletedUndoChip.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/MainWindow/ShortcutHelp.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/Typography.h"

#include <cmath>
#include <QAbstractButton>
#include <QFontMetricsF>
#include <QPainter>

namespace jg {

namespace {

const QString separator = QStringLiteral("\u00B7");

QFont chipFont(QFont::Weight weight = QFont::Medium)
{
    return Typography::systemFont(DeletedUndoChip::textSize, weight);
}

double textWidth(const QFont& font, const QString& text)
{
    // Rounded up so that a box is not narrower than its text: 61.2 becomes 62.
    return std::ceil(QFontMetricsF(font).horizontalAdvance(text));
}

QString deletedText()
{
    return L10n::string(QStringLiteral("Entry deleted"));
}

QString undoText()
{
    return L10n::string(QStringLiteral("Undo"));
}

// "Undo" in the accent, semibold, clickable over its whole rectangle.
class UndoLink final : public QAbstractButton {
public:
    explicit UndoLink(QWidget* parent) : QAbstractButton(parent)
    {
        setText(undoText());
        // Tab reaches the link, but a click doesn't take the keyboard focus from where it was.
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(chipFont(QFont::DemiBold));
        painter.setPen(Palette::accentText().resolve(StyleEnvironment::isDark(this)));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }
};

} // namespace

qint64 DeletedUndoChip::secondsLeft(const QDateTime& expiresAt, const QDateTime& now)
{
    const qint64 milliseconds = now.msecsTo(expiresAt);
    if (milliseconds <= 0) {
        return 0;
    }
    // Rounds up to whole seconds: 9001 ms gives 10 and 1000 ms gives 1. The last second thus reads
    // 1 until the expiry itself, and 0 means expired.
    return (milliseconds + 999) / 1000;
}

QString DeletedUndoChip::countdownText(qint64 seconds)
{
    return L10n::format(QStringLiteral("%llds"), seconds);
}

DeletedUndoChip::Layout DeletedUndoChip::layout()
{
    Layout layout;
    double x = padding;
    // Hands out boxes from left to right, each centred vertically in the card, and moves x past
    // the box and one spacing. The calls below therefore set the order on screen.
    const auto place = [&](double width, double side = height) {
        const QRectF box(x, (height - side) / 2, width, side);
        x += width + spacing;
        return box;
    };
    layout.symbol = place(symbolSide, symbolSide);
    layout.deleted = place(textWidth(chipFont(), deletedText()));
    layout.separator = place(textWidth(chipFont(), separator));
    layout.undo = place(textWidth(chipFont(QFont::DemiBold), undoText()));
    // Measured with a two-digit number rather than the current one, so the card keeps its width
    // when the countdown drops from 10 to 9.
    layout.countdown = place(textWidth(Typography::small(), countdownText(10)));
    // x already includes a spacing after the last box, which gives way to the right padding. The
    // width is the five parts, four spacings and two paddings.
    layout.card = QRectF(0, 0, x - spacing + padding, height);
    return layout;
}

DeletedUndoChip::DeletedUndoChip(AppModel& model, std::function<void()> undo, QWidget* parent)
    : QWidget(parent), m_model(model), m_undo(std::move(undo)), m_undoButton(new UndoLink(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(deletedText());
    m_undoButton->setToolTip(ShortcutHelp::text(undoText(), undoShortcut()));
    m_undoButton->setAccessibleName(undoText());
    connect(m_undoButton, &QAbstractButton::clicked, this, [this] {
        if (m_undo) {
            m_undo();
        }
    });
    connect(&model, &AppModel::deleteUndoChanged, this, &DeletedUndoChip::readRecord);
    m_tick.setInterval(tickMilliseconds);
    // A late or missed tick delays the display but adds no error, since nothing is counted down
    // from tick to tick.
    connect(&m_tick, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    m_tick.start();
    // The record may have been set before this chip existed, in which case no signal would
    // announce it.
    readRecord();
}

void DeletedUndoChip::readRecord()
{
    // After the record is cleared the chip is about to leave: it keeps
    // counting from the last expiry until then.
    if (const std::optional<DeleteUndo>& record = m_model.deleteUndo()) {
        m_expiresAt = record->expiresAt;
        update();
    }
}

QString DeletedUndoChip::countdown() const
{
    // Until a record has been read the expiry is invalid, and the countdown shows 0.
    return countdownText(m_expiresAt.isValid() ? secondsLeft(m_expiresAt, m_model.clock().now()) : 0);
}

QRectF DeletedUndoChip::cardRect() const
{
    const QMarginsF room = PaperCard::shadowMargins(cardLook());
    return layout().card.translated(room.left(), room.top());
}

QSize DeletedUndoChip::sizeHint() const
{
    // The card starts at the left and top margins, so adding the margins all round brings the
    // outer rectangle back to the origin and its size is the whole widget's.
    const QRectF outer = cardRect().marginsAdded(PaperCard::shadowMargins(cardLook()));
    return {int(std::ceil(outer.width())), int(std::ceil(outer.height()))};
}

void DeletedUndoChip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QRectF card = cardRect();
    // The link is a child widget, so its place in the card is shifted to widget coordinates.
    // Rounding outwards to whole pixels keeps its text from being cut.
    m_undoButton->setGeometry(layout().undo.translated(card.topLeft()).toAlignedRect());
}

void DeletedUndoChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = StyleEnvironment::isDark(this);
    const QRectF card = cardRect();
    const Layout parts = layout();
    const QPointF origin = card.topLeft();
    // The background goes first and the border last, over the contents. "Undo" is missing in
    // between because the link paints itself.
    PaperCard::paintBackground(painter, card, cardLook(), dark);

    const QColor soft = Palette::inkSoft().resolve(dark);
    Symbols::paint(painter, parts.symbol.translated(origin), QStringLiteral("trash"), soft);
    const auto text = [&](const QRectF& box, const QFont& font, const QColor& color, const QString& value) {
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(box.translated(origin), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         value);
    };
    text(parts.deleted, chipFont(), Palette::ink().resolve(dark), deletedText());
    text(parts.separator, chipFont(), soft, separator);
    text(parts.countdown, Typography::small(), soft, countdown());
    PaperCard::paintBorder(painter, card, cardLook(), dark);
}

} // namespace jg
