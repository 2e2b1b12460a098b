/*
 * Builds a one-row widget from a card variant held by value: a stored reflection with a Read
 * button, an offer to write last week's, or a line saying that one is being written. A different
 * card goes through setCard into rebuild, which throws away the row's widgets and makes new ones.
 * It then calls refreshIndicator for the spinner or mascot, refreshColors for the label palettes
 * and placeNow to lay the row out at once. Settings changes enter at refreshIndicator alone and
 * leave the rest of the row standing. Clicks go straight to the reflections controller, and the
 * card itself changes only when setCard is called.
 */
#include "JournalGlimm/Reflections/WeekReflectionCard.h"

#include "JournalGlimm/Foundation/ModelClock.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Style/NoticeCard.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/SpinnerView.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/Typography.h"

#include <cmath>
#include <QAccessible>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>

namespace jg {

// The text that takes the row's remaining width: one line, cut at the end
// with "…" at whatever width the row leaves it, read out whole.
class EndElidedLabel : public QLabel {
public:
    explicit EndElidedLabel(const QFont& font)
    {
        setTextFormat(Qt::PlainText);
        setWordWrap(false);
        setFont(font);
        // The Ignored policy makes the layout disregard the label's hints. Without it a QLabel
        // that does not wrap asks for its whole text as minimum width, and the row could not
        // shrink below that.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setMinimumWidth(0);
    }

    const QString& fullText() const { return m_fullText; }
    void setFullText(const QString& text)
    {
        m_fullText = text;
        // The QLabel's own text is the cut one, so the accessible name has to carry the full
        // string.
        setAccessibleName(text);
        elide();
    }

    // The width is constant, so the setText in elide() cannot ask the layout for a new width and
    // start another resize. Only the height comes from the font and text.
    QSize sizeHint() const override { return {0, QLabel::sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        elide();
    }

private:
    // Cuts from m_fullText each time, never from the text on display, so a row that widens again
    // gets its words back.
    void elide() { setText(fontMetrics().elidedText(m_fullText, Qt::ElideRight, std::max(0, width()))); }

    QString m_fullText;
};

namespace {

const QString symbolName = QStringLiteral("sun.haze");

// The card's symbol, in the warm colour; says nothing the texts do not.
class CardSymbol : public QWidget {
public:
    CardSymbol()
    {
        const int side = int(std::ceil(WeekReflectionCard::symbolSize));
        setFixedSize(side, side);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        Symbols::paint(painter, QRectF(rect()), symbolName,
                       Palette::warm().resolve(StyleEnvironment::isDark(this)));
    }
};

// The "New" capsule: filled with the accent, never narrower than its text.
class NewBadge : public QWidget {
public:
    NewBadge() : m_text(L10n::string(QStringLiteral("New")))
    {
        setAccessibleName(m_text);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The text and font are fixed for the badge's life, so its size is set once. The call
        // reads m_text, which the initializer list has already filled.
        setFixedSize(sizeHint());
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        // Rounded up so that a fractional advance is not clipped: 21.3 gives 22, plus one inset on
        // each side.
        return {int(std::ceil(metrics.horizontalAdvance(m_text))) + 2 * WeekReflectionCard::badgeInset,
                WeekReflectionCard::badgeHeight};
    }

    // Hides QWidget::font(), which is not virtual: measuring and painting in this class both use
    // this font, while a caller holding a QWidget pointer gets the widget's own.
    QFont font() const { return Typography::systemFont(WeekReflectionCard::badgeTextSize, QFont::DemiBold); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = StyleEnvironment::isDark(this);
        const QRectF capsule(rect());
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::accentFill().resolve(dark));
        painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        painter.setFont(font());
        painter.setPen(Palette::onAccentFill().resolve(dark));
        painter.drawText(capsule, Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

// One line of plain text in `font`.
QLabel* oneLine(const QFont& font)
{
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    label->setFont(font);
    return label;
}

// Accepts null because only the stored card has a title. An unchanged colour returns early, which
// spares the label a palette change and a repaint.
void setTextColor(QLabel* label, const QColor& color)
{
    if (!label || label->palette().color(QPalette::WindowText) == color) {
        return;
    }
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, color);
    label->setPalette(colors);
}

// Tests isHidden() rather than isVisible(), so a row laid out inside a card that is not on screen
// still reports its places. Absent or hidden widgets give a null rectangle.
QRect geometryOf(const QWidget* widget)
{
    return widget && !widget->isHidden() ? widget->geometry() : QRect();
}

} // namespace

// Only the character and the decoration vary. Everything else is a fixed writing pose, so
// refreshIndicator can hand a running view new inputs after a settings change.
GlimmView::Inputs WeekReflectionCard::companionInputs(GlimmCharacter character, DecorationLevel decoration)
{
    GlimmView::Inputs inputs;
    inputs.state = GlimmState::writing;
    inputs.level = 0;
    inputs.anchor = QPointF(0.5, 0.5);
    inputs.orbitCenter = QPointF(0, 0);
    inputs.orbitRadius = QSizeF(110, 20);
    inputs.writingDrift = 8;
    inputs.recorder.clear();
    inputs.focus = std::nullopt;
    inputs.restOffset = QPointF(0, 0);
    inputs.leaning = false;
    inputs.waving = false;
    inputs.scale = companionScale;
    inputs.glow = true;
    inputs.compact = true;
    inputs.character = character;
    inputs.still = false;
    inputs.decoration = decoration;
    inputs.frameInterval = companionFrameInterval;
    return inputs;
}

// Keeps references to the controller, the settings and the clock, so all three must outlive the
// card. The clock must also be owned by a shared_ptr, because refreshIndicator calls
// shared_from_this() on it.
WeekReflectionCard::WeekReflectionCard(ReflectionsController& reflections, AppSettings& settings,
                                       ModelClock& clock, const Card& card, QWidget* parent)
    : QWidget(parent), m_reflections(reflections), m_settings(settings), m_clock(clock), m_card(card),
      m_row(new QHBoxLayout(this))
{
    setFixedHeight(rowHeight);
    setMaximumWidth(widest);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_row->setContentsMargins(sideInset, 0, sideInset, 0);
    m_row->setSpacing(spacing);

    connect(&settings, &AppSettings::decorationInEffectChanged, this, &WeekReflectionCard::refreshIndicator);
    connect(&settings, &AppSettings::visibleCompanionChanged, this, &WeekReflectionCard::refreshIndicator);
    rebuild();
}

void WeekReflectionCard::setCard(const Card& card)
{
    // An equal card keeps its widgets, so a repeated update neither replaces the button nor
    // restarts the mascot.
    if (card == m_card) {
        return;
    }
    m_card = card;
    rebuild();
}

void WeekReflectionCard::rebuild()
{
    // takeAt hands over the layout item but not its widget, so both are deleted. This also removes
    // the spinner or mascot, which refreshIndicator makes again if the new card needs it.
    while (QLayoutItem* item = m_row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // These pointers are reset by hand. The button, spinner and mascot are not, because the code
    // counts on their guarded pointers turning null when the widget is deleted.
    m_symbol = nullptr;
    m_title = nullptr;
    m_badge = nullptr;
    m_text = nullptr;

    if (const auto* stored = std::get_if<ReflectionsController::StoredCard>(&m_card)) {
        m_symbol = new CardSymbol;
        m_row->addWidget(m_symbol, 0, Qt::AlignVCenter);
        m_title = oneLine(Typography::systemFont(titleSize, QFont::DemiBold));
        m_title->setText(L10n::string(QStringLiteral("Your week")));
        m_title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_row->addWidget(m_title, 0, Qt::AlignVCenter);
        if (stored->isNew) {
            m_badge = new NewBadge;
            m_row->addWidget(m_badge, 0, Qt::AlignVCenter);
        }
        QFont excerpt = Typography::systemFont(excerptSize, QFont::Normal, Typography::Design::serif);
        excerpt.setItalic(true);
        m_text = new EndElidedLabel(excerpt);
        m_text->setFullText(stored->reflection.excerpt());
        m_button = new QPushButton(L10n::string(QStringLiteral("Read")));
        // Copied because `stored` points into m_card, which the next setCard overwrites.
        const QString week = stored->reflection.id;
        connect(m_button, &QPushButton::clicked, this, [this, week] { m_reflections.open(week); });
    } else if (const auto* offer = std::get_if<ReflectionsController::Offer>(&m_card)) {
        m_symbol = new CardSymbol;
        m_row->addWidget(m_symbol, 0, Qt::AlignVCenter);
        m_text = new EndElidedLabel(Typography::systemFont(titleSize));
        m_text->setFullText(L10n::format(QStringLiteral("Last week: %d entries"), qlonglong(offer->entries)));
        m_button = new QPushButton(L10n::string(QStringLiteral("Write my weekly reflection")));
        const QString week = offer->week;
        connect(m_button, &QPushButton::clicked, this, [this, week] { m_reflections.generate(week); });
    } else {
        QFont writing = Typography::systemFont(excerptSize, QFont::Normal, Typography::Design::serif);
        writing.setItalic(true);
        m_text = new EndElidedLabel(writing);
        m_text->setFullText(L10n::string(QStringLiteral("Writing your weekly reflection…")));
    }
    // The remaining width goes to the text, which gives way first.
    m_row->addWidget(m_text, 1, Qt::AlignVCenter);
    // Null for the writing card: its branch makes no button, and the loop above deleted the
    // previous one.
    if (m_button) {
        m_button->setFont(Typography::systemFont(buttonTextSize));
        m_button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_row->addWidget(m_button, 0, Qt::AlignVCenter);
    }
    refreshIndicator();
    refreshColors();
    placeNow();
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

// While writing, shows the spinner if decoration is minimal or no companion is visible, and the
// mascot otherwise; the other cards get neither. The unwanted one is deleted before the wanted one
// is added, so the two never share the row.
void WeekReflectionCard::refreshIndicator()
{
    const bool writing = std::holds_alternative<ReflectionsController::Writing>(m_card);
    const std::optional<GlimmCharacter> companion = m_settings.visibleCompanion();
    const DecorationLevel decoration = m_settings.decorationInEffect();
    const bool spinner = writing && (decoration == DecorationLevel::minimal || !companion);
    const bool mascot = writing && !spinner;
    if (!spinner) {
        // Deleting a child widget also drops its item from the layout, so no takeAt is needed.
        delete m_spinner;
    }
    if (!mascot) {
        delete m_companion;
    }
    if (spinner && !m_spinner) {
        m_spinner = new SpinnerView;
        m_row->insertWidget(0, m_spinner, 0, Qt::AlignVCenter);
    }
    if (mascot) {
        // `mascot` is true only when `companion` holds a value, so the dereference always has one.
        const GlimmView::Inputs inputs = companionInputs(*companion, decoration);
        if (m_companion) {
            m_companion->setInputs(inputs);
        } else {
            m_companion = new GlimmView(inputs, m_clock.shared_from_this());
            m_companion->setFixedSize(companionSize);
            m_row->insertWidget(0, m_companion, 0, Qt::AlignVCenter);
        }
    }
    placeNow();
}

void WeekReflectionCard::placeNow()
{
    // A widget added to a shown layout would appear, and the row move, only
    // at the next turn of the event loop; the row changes in place at once.
    for (int index = 0; index < m_row->count(); ++index) {
        if (QWidget* item = m_row->itemAt(index)->widget()) {
            // Also clears the hidden state new widgets start with, without which geometryOf would
            // report them as absent.
            item->show();
        }
    }
    m_row->activate();
}

// The labels store a resolved colour in their palettes, so they need this call whenever light or
// dark may have changed. The symbol, the badge and the card's background resolve theirs on each
// paint.
void WeekReflectionCard::refreshColors()
{
    const bool dark = StyleEnvironment::isDark(this);
    setTextColor(m_title, Palette::accentText().resolve(dark));
    const DynamicColor& text =
        std::holds_alternative<ReflectionsController::Writing>(m_card) ? Palette::inkSoft() : Palette::ink();
    setTextColor(m_text, text.resolve(dark));
}

QSize WeekReflectionCard::minimumSizeHint() const
{
    // The text adds nothing to this width, so it is what the other widgets, the spacing and the
    // margins need.
    return {QWidget::minimumSizeHint().width(), rowHeight};
}

// Hides QWidget::layout(): inside this class the name gives these rectangles, in the card's
// coordinates, and the real layout is reached through m_row.
WeekReflectionCard::Layout WeekReflectionCard::layout() const
{
    Layout result;
    result.symbol = geometryOf(m_symbol);
    result.indicator = m_companion ? geometryOf(m_companion) : geometryOf(m_spinner.data());
    result.title = geometryOf(m_title);
    result.badge = geometryOf(m_badge);
    result.text = geometryOf(m_text);
    result.button = geometryOf(m_button.data());
    return result;
}

// Null while writing. The pointer lasts only until a different card is set, since rebuild deletes
// the button.
QPushButton* WeekReflectionCard::button() const
{
    return m_button;
}

GlimmView* WeekReflectionCard::companion() const
{
    return m_companion;
}

SpinnerView* WeekReflectionCard::spinner() const
{
    return m_spinner;
}

QString WeekReflectionCard::text() const
{
    return m_text ? m_text->fullText() : QString();
}

// The text as cut for the current width, where text() gives it whole: "Last week: 5 entries" may
// stand here as "Last week: 5…".
QString WeekReflectionCard::shownText() const
{
    return m_text ? m_text->text() : QString();
}

QString WeekReflectionCard::title() const
{
    return m_title ? m_title->text() : QString();
}

bool WeekReflectionCard::showsBadge() const
{
    return m_badge != nullptr;
}

void WeekReflectionCard::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        // Sets palettes on the child labels only, so it does not bring another palette change back
        // to the card.
        refreshColors();
    }
}

void WeekReflectionCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    NoticeCard::paint(painter, QRectF(rect()), Palette::accent(), radius, StyleEnvironment::isDark(this));
}

void WeekReflectionCard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A scheme forced on an ancestor after construction shows from here on.
    refreshColors();
}

} // namespace jg
