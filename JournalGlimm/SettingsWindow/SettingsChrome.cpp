/*
 * Builds the widgets of a settings window: a scrolling page, titled cards, rows, two kinds of
 * choice control and a status pill. The page scrolls to marked views through two single-shot
 * timers, and looks the views up only when a timer fires. The menu picker and the pill each have
 * one static layout function that serves both the size hints and the painting, so the measured
 * size and the painted parts agree. The choice controls report what the user picks through a
 * signal, while a selection set from code stays silent.
 */
#include "JournalGlimm/SettingsWindow/SettingsChrome.h"

#include "JournalCore/Entries/ICUText.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Style/ChipView.h"
#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/Motion.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/PaperCard.h"
#include "JournalGlimm/Style/SpinnerView.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/TokenLabel.h"
#include "JournalGlimm/Style/Typography.h"

#include <algorithm>
#include <cmath>
#include <QActionGroup>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPaintEvent>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QShowEvent>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace jg {

namespace {

// Stored as a dynamic property, so a widget of any class can carry an id without a subclass or a
// separate table.
constexpr char viewIdProperty[] = "jg.settingsViewId";

QFont sectionTitleFont()
{
    QFont font = Typography::systemFont(SettingsSection::titleSize, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, SettingsSection::titleTracking);
    return font;
}

QString pillText(const StatusPill::Status& status)
{
    return status.kind == StatusPill::Kind::testing ? L10n::string(QStringLiteral("Checking…")) : status.text;
}

QString pillSymbol(StatusPill::Kind kind)
{
    switch (kind) {
    case StatusPill::Kind::works:
        return QStringLiteral("checkmark");
    case StatusPill::Kind::failed:
        return QStringLiteral("exclamationmark.triangle.fill");
    case StatusPill::Kind::testing:
        break;
    }
    return QString();
}

// Breaks `text` into lines of `width` in the failure's font: at word
// boundaries, and inside a word only when one word is wider than the line
// (a long address or key must not run past the pill).
void breakIntoLines(QTextLayout& layout, double width)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    double y = 0;
    layout.beginLayout();
    // createLine hands back an invalid line once the text is used up, which ends the loop. Each
    // line is placed below the summed heights of those before it.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A pill narrower than its symbol and gap passes a negative width, such as 10 - 17 = -7.
        // The floor of one pixel still gives every line a positive width.
        line.setLineWidth(std::max(1.0, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
}

} // namespace

// MARK: - Page

SettingsPage::SettingsPage(QWidget* parent) : QScrollArea(parent), m_column(new QVBoxLayout)
{
    setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so long labels wrap instead of running out of view
    // where no horizontal bar could reach them.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar shows whenever there is more page than window, so a reader
    // sees at once that a long tab goes on.
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The sections stack at the top and the stretch below them takes what
    // the window has to spare. (An aligned layout would do the same but
    // measures itself without the heights that wrapped text needs.)
    auto* content = new QWidget;
    auto* padded = new QVBoxLayout(content);
    padded->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    padded->setSpacing(0);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(sectionSpacing);
    // Nesting the column keeps the stretch last: a section added later through column() still
    // lands above it.
    padded->addLayout(m_column);
    padded->addStretch(1);
    setWidget(content);
    // setWidget makes the content fill itself with the window colour; the
    // page paints its own paper behind it instead.
    content->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);

    // Precise timers never fire early: the delays are there to let the
    // content finish its layout, so they are lower bounds.
    m_startTimer.setSingleShot(true);
    m_startTimer.setTimerType(Qt::PreciseTimer);
    m_startTimer.setInterval(startDelayMs);
    connect(&m_startTimer, &QTimer::timeout, this, &SettingsPage::scrollToStart);
    m_jumpTimer.setSingleShot(true);
    m_jumpTimer.setTimerType(Qt::PreciseTimer);
    m_jumpTimer.setInterval(jumpDelayMs);
    connect(&m_jumpTimer, &QTimer::timeout, this, &SettingsPage::jumpToTarget);
}

void SettingsPage::setViewId(QWidget* view, const QString& id)
{
    view->setProperty(viewIdProperty, id);
}

QWidget* SettingsPage::viewWithId(const QString& id) const
{
    const QList<QWidget*> views = widget()->findChildren<QWidget*>();
    const auto marked = std::find_if(views.begin(), views.end(), [&id](const QWidget* view) {
        // An unmarked widget yields an invalid variant, which converts to empty text. Without the
        // validity test a search for an empty id would match the first unmarked widget.
        const QVariant value = view->property(viewIdProperty);
        return value.isValid() && value.toString() == id;
    });
    return marked != views.end() ? *marked : nullptr;
}

// Only stores the id; scrollToStart looks it up when the timer fires, so the view may be added
// later. Some id must be set before the page is first shown, because that showing alone starts the
// timer.
void SettingsPage::setStartAt(const std::optional<QString>& id)
{
    m_startAt = id;
}

// Starts no jump by itself. The target takes effect at the next token change or showing, or in a
// jump already waiting, so set it before the token: scheduleJump stops the timer when there is no
// target.
void SettingsPage::setScrollTarget(const std::optional<QString>& id)
{
    m_scrollTarget = id;
}

void SettingsPage::setScrollToken(qint64 token)
{
    // Asking for the same target again needs a different token. The test is for a change, not an
    // increase, so going from 3 to 2 also jumps.
    if (token == m_scrollToken) {
        return;
    }
    m_scrollToken = token;
    // A hidden page keeps the new token for its next showing, which jumps
    // for any token above 0.
    if (isVisible()) {
        scheduleJump();
    }
}

QPropertyAnimation* SettingsPage::jumpAnimation() const
{
    return m_jump;
}

int SettingsPage::scrollValueShowingTop(const QWidget& view) const
{
    const QScrollBar* bar = verticalScrollBar();
    // Measured in the content's own coordinates, so the result does not depend on how far the page
    // is scrolled now. `view` must be a descendant of the content. With content 1500 px high in a
    // 600 px viewport the range ends at 900, so a view whose top is at 1100 gives 900.
    const int top = view.mapTo(widget(), QPoint(0, 0)).y();
    return std::clamp(top, bar->minimum(), bar->maximum());
}

int SettingsPage::scrollValueShowingBottom(const QWidget& view) const
{
    const QScrollBar* bar = verticalScrollBar();
    // In a 600 px viewport a view with its top at 700 and a height of 200 gives 900 - 600 = 300.
    // One that ends at 250 gives -350, which is clamped to the bar's minimum.
    const int bottom = view.mapTo(widget(), QPoint(0, 0)).y() + view.height();
    return std::clamp(bottom - viewport()->height(), bar->minimum(), bar->maximum());
}

QColor SettingsPage::backgroundColor() const
{
    return Palette::paperDeep().resolve(StyleEnvironment::appStyle(this), StyleEnvironment::isDark(this));
}

void SettingsPage::paintEvent(QPaintEvent* event)
{
    // A scroll area receives its viewport's paint events here, so the painter must open on the
    // viewport and not on the page itself.
    QPainter painter(viewport());
    painter.fillRect(event->rect(), backgroundColor());
}

void SettingsPage::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    // A window coming back from the dock is no new showing of the page.
    if (event->spontaneous()) {
        return;
    }
    if (!m_shownBefore) {
        m_shownBefore = true;
        if (m_startAt) {
            m_startTimer.start();
        }
    }
    scheduleJump();
}

void SettingsPage::scheduleJump()
{
    // Restarting the wait is what cancels an earlier request.
    if (m_scrollToken > 0 && m_scrollTarget) {
        m_jumpTimer.start();
    } else {
        m_jumpTimer.stop();
    }
}

void SettingsPage::scrollToStart()
{
    const QWidget* view = m_startAt ? viewWithId(*m_startAt) : nullptr;
    if (view != nullptr) {
        verticalScrollBar()->setValue(scrollValueShowingTop(*view));
    }
}

void SettingsPage::jumpToTarget()
{
    const QWidget* view = m_scrollTarget ? viewWithId(*m_scrollTarget) : nullptr;
    // Both conditions are tested again because they can change during the wait: setScrollTarget
    // may clear the target, and a token set while the page is hidden leaves the timer alone.
    if (view == nullptr || m_scrollToken <= 0) {
        return;
    }
    QScrollBar* bar = verticalScrollBar();
    const int end = scrollValueShowingBottom(*view);
    if (Motion::reduced()) {
        // Deleting a running animation stops it from overwriting the value set next. The guarded
        // pointer turns null by itself, so a later animated jump creates a new one.
        delete m_jump;
        bar->setValue(end);
        return;
    }
    if (m_jump == nullptr) {
        m_jump = new QPropertyAnimation(bar, "value", this);
        m_jump->setDuration(jumpDurationMs);
        m_jump->setEasingCurve(QEasingCurve::OutCubic);
    }
    // Starting an animation that is already running does nothing, so it is stopped first. Taking
    // the bar's present value as the start lets an interrupted jump carry on from where it is.
    m_jump->stop();
    m_jump->setStartValue(bar->value());
    m_jump->setEndValue(end);
    m_jump->start();
}

// MARK: - Section

SettingsSection::SettingsSection(const std::optional<QString>& title, const std::optional<QString>& footer,
                                 QWidget* parent)
    : QWidget(parent), m_title(new TokenLabel(Palette::inkSoft(), sectionTitleFont())),
      m_card(new PaperCard({cardRadius, false, PaperElevation::page})),
      m_footer(new TokenLabel(Palette::inkSoft(), Typography::small())), m_content(new QVBoxLayout)
{
    // The labels and the card are created without a parent; adding them to this layout makes the
    // section their owner.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(partSpacing);

    // Hidden parts take no room and no spacing, so without a title the card
    // starts at the top.
    m_title->setText(title ? ICUText::upperCased(*title, L10n::localeId()) : QString());
    m_title->setVisible(title.has_value());
    m_title->setContentsMargins(textInset, 0, 0, 0);
    column->addWidget(m_title);

    m_content->setContentsMargins(contentPadding, contentPadding, contentPadding, contentPadding);
    m_content->setSpacing(contentSpacing);
    m_card->setLayout(m_content);
    column->addWidget(m_card);

    m_footer->setText(footer.value_or(QString()));
    m_footer->setWordWrap(true);
    m_footer->setVisible(footer.has_value());
    m_footer->setContentsMargins(textInset, 0, 0, 0);
    column->addWidget(m_footer);
}

QString SettingsSection::shownTitle() const
{
    // isHidden reports only whether the label itself was hidden. isVisible would also be false
    // while the window is not yet shown, and the title would then read as missing.
    return m_title->isHidden() ? QString() : m_title->text();
}

QString SettingsSection::footer() const
{
    return m_footer->isHidden() ? QString() : m_footer->text();
}

// MARK: - Row

SettingsRow::SettingsRow(const QString& label, QWidget* control, QWidget* parent)
    : QWidget(parent), m_label(new TokenLabel(Palette::ink(), QFont())), m_control(control)
{
    m_label->setText(label);
    m_label->setWordWrap(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    // The label takes the room the control leaves, so it wraps only when
    // one line does not fit, never at a guessed width.
    row->addWidget(m_label, 1, Qt::AlignVCenter);
    row->addSpacerItem(new QSpacerItem(minimumSpace, 0, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
    row->addWidget(control, 0, Qt::AlignVCenter);
}

QString SettingsRow::label() const
{
    return m_label->text();
}

// MARK: - Menu picker

SettingsMenuPicker::Layout SettingsMenuPicker::layout(const QString& label, const QFont& font)
{
    // A label 41.3 px wide in a font 15 px high gives a text width of 42 and a height of 15 + 2 *
    // 3 = 21. The text then spans x 2 to 44, the chevron 48 to 56 with its top at (21 - 8) / 2 =
    // 6.5, and the face is 58 x 21.
    const QFontMetricsF metrics(font);
    // Whole pixels, so the ideal size is exactly what is painted.
    const double textWidth = std::ceil(metrics.horizontalAdvance(label));
    const double height = std::ceil(std::max(metrics.height(), chevronSide)) + 2 * verticalPadding;
    Layout parts;
    parts.text = QRectF(sidePadding, 0, textWidth, height);
    parts.chevron =
        QRectF(parts.text.right() + chevronGap, (height - chevronSide) / 2, chevronSide, chevronSide);
    parts.size = QSizeF(parts.chevron.right() + sidePadding, height);
    return parts;
}

SettingsMenuPicker::SettingsMenuPicker(const QString& title, QWidget* parent)
    : QToolButton(parent), m_title(title), m_menu(new QMenu(this)), m_group(new QActionGroup(this))
{
    m_group->setExclusive(true);
    setMenu(m_menu);
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setAutoRaise(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(m_title + QStringLiteral(": "));
    // The group emits triggered when an option is activated, not when setChecked is called. That
    // keeps setSelection silent and still reports a second pick of the option already checked.
    connect(m_group, &QActionGroup::triggered, this,
            [this](QAction* action) { emit chosen(action->data()); });
}

QAction* SettingsMenuPicker::addOption(const QString& text, const QVariant& value)
{
    QAction* action = m_menu->addAction(text);
    action->setCheckable(true);
    action->setData(value);
    // An option needs both memberships: the menu shows it, and the group keeps the check exclusive
    // and reports the pick.
    m_group->addAction(action);
    return action;
}

QList<QAction*> SettingsMenuPicker::options() const
{
    return m_group->actions();
}

void SettingsMenuPicker::setLabel(const QString& label)
{
    setText(label);
    setAccessibleName(m_title + QStringLiteral(": ") + label);
    // The size policy is fixed, so the new width can come only from sizeHint, and the surrounding
    // layout has to be told to ask for it again.
    updateGeometry();
}

void SettingsMenuPicker::setSelection(const QVariant& value)
{
    // All options are visited so that an unknown value also clears the old check. If two options
    // carry equal values the later one ends up checked, since the exclusive group then unchecks
    // the earlier. With none checked, selection() returns an invalid variant.
    for (QAction* action : m_group->actions()) {
        action->setChecked(action->data() == value);
    }
}

QVariant SettingsMenuPicker::selection() const
{
    const QAction* checked = m_group->checkedAction();
    return checked != nullptr ? checked->data() : QVariant();
}

QSize SettingsMenuPicker::sizeHint() const
{
    const QSizeF size = layout(text(), font()).size;
    return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

void SettingsMenuPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = StyleEnvironment::isDark(this);
    const QColor& ink = Palette::ink().resolve(dark);
    // Dimmed while the menu is open and while the row is disabled, as the
    // desktop's own borderless menus are.
    const QColor color = !isEnabled() ? Palette::withOpacity(ink, 0.4)
                         : isDown()   ? Palette::withOpacity(ink, 0.6)
                                      : ink;
    const Layout parts = layout(text(), font());
    painter.setFont(font());
    painter.setPen(color);
    painter.drawText(parts.text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    Symbols::paint(painter, parts.chevron, QStringLiteral("chevron.down"), color);
    if (hasFocus()) {
        painter.setPen(QPen(Palette::controlTint().resolve(dark), 1));
        painter.setBrush(Qt::NoBrush);
        // The half-pixel inset centres the 1 px line on the outermost pixels, so it is not cut off
        // at the widget's edge: on a 58 px wide face it runs from 0.5 to 57.5.
        painter.drawPath(ContinuousCorners::roundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4));
    }
}

// MARK: - Segments

SettingsSegments::SettingsSegments(const QString& accessibleName, bool fillWidth, QWidget* parent)
    : QWidget(parent), m_fillWidth(fillWidth), m_line(new QHBoxLayout(this)), m_group(new QButtonGroup(this))
{
    setAccessibleName(accessibleName);
    m_line->setContentsMargins(0, 0, 0, 0);
    m_line->setSpacing(0);
    m_group->setExclusive(true);
    if (!fillWidth) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // idClicked comes after the clicked segment has taken its checked state, so recolour already
    // sees the new choice. It is not emitted for setChecked, which is why setSelection can use
    // that call without a signal.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        recolour();
        emit chosen(id);
    });
}

QAbstractButton* SettingsSegments::addSegment(const QString& text, int id)
{
    auto* segment = new QToolButton;
    segment->setText(text);
    segment->setCheckable(true);
    segment->setToolButtonStyle(Qt::ToolButtonTextOnly);
    if (m_fillWidth) {
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // The button group treats an id of -1 as a request to assign one itself, so -1 cannot serve as
    // a tag here.
    m_group->addButton(segment, id);
    m_line->addWidget(segment);
    recolour();
    return segment;
}

QAbstractButton* SettingsSegments::segment(int id) const
{
    return m_group->button(id);
}

void SettingsSegments::setSelection(int id)
{
    if (QAbstractButton* chosenSegment = segment(id)) {
        chosenSegment->setChecked(true);
    } else if (QAbstractButton* checked = m_group->checkedButton()) {
        // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted for
        // this one call. Without that, an unknown id would leave the old segment chosen.
        m_group->setExclusive(false);
        checked->setChecked(false);
        m_group->setExclusive(true);
    }
    recolour();
}

void SettingsSegments::recolour()
{
    const bool dark = StyleEnvironment::isDark(this);
    for (QAbstractButton* segment : m_group->buttons()) {
        // An unchecked segment gets an empty palette, which removes an earlier tint and lets it
        // inherit its colours again. The checked one starts from a copy of the row's palette and
        // replaces only the button and its text.
        QPalette colours;
        if (segment->isChecked()) {
            colours = palette();
            colours.setColor(QPalette::Button, Palette::controlTint().resolve(dark));
            colours.setColor(QPalette::ButtonText, Palette::onControlTint().resolve(dark));
        }
        segment->setPalette(colours);
    }
}

void SettingsSegments::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The tinted segment holds a copy of the row's palette, so it must be rebuilt when that
    // changes. recolour sets palettes on the segments and never on the row, so it does not bring
    // the row back here.
    if (event->type() == QEvent::PaletteChange) {
        recolour();
    }
}

// MARK: - Stack and note

QWidget* settingsStack(std::initializer_list<QWidget*> parts, int spacing)
{
    // The holder has no parent yet, so the caller must place it somewhere that takes ownership.
    // The parts become its children as they are added.
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    for (QWidget* part : parts) {
        column->addWidget(part);
    }
    return holder;
}

QLabel* settingsNote(const QString& text)
{
    auto* label = new QLabel(text);
    // Text that looks like markup, such as a word in angle brackets, is shown exactly as given.
    label->setTextFormat(Qt::PlainText);
    label->setFont(Typography::small());
    // The palette's placeholder colour is the soft ink in every style.
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// MARK: - Divider

SettingsDivider::SettingsDivider(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(thickness);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SettingsDivider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The colour is resolved at every paint rather than stored, so a repaint is enough to follow a
    // change of appearance.
    painter.fillRect(rect(), Palette::rule().resolve(StyleEnvironment::isDark(this)));
}

// MARK: - Status pill

StatusPill::Layout StatusPill::layout(const Status& status, double width)
{
    // Only a failure uses `width`; the other two kinds take the size of their content, which is
    // why sizeHint can pass 0 for them.
    const QString text = pillText(status);
    Layout parts;
    switch (status.kind) {
    case Kind::works: {
        // The chip of the statuses elsewhere: one line at its ideal size.
        const ChipView::Layout chip = ChipView::layout(text, false, pillSymbol(status.kind));
        parts.capsule = chip.capsule;
        parts.capsuleOpacity = ChipView::tintOpacity;
        parts.horizontalPadding = ChipView::sidePadding;
        parts.symbol = chip.symbol;
        parts.text = chip.text;
        parts.size = chip.capsule.size();
        return parts;
    }
    case Kind::failed: {
        const double textX = failedSymbolSide + failedSpacing;
        QTextLayout lines(text, Typography::small());
        breakIntoLines(lines, width - textX);
        const double textHeight = std::ceil(lines.boundingRect().height());
        const double lineHeight = QFontMetricsF(Typography::small()).height();
        parts.symbol = QRectF(0, (lineHeight - failedSymbolSide) / 2, failedSymbolSide, failedSymbolSide);
        parts.text = QRectF(textX, 0, std::max(0.0, width - textX), textHeight);
        parts.lines = lines.lineCount();
        parts.size = QSizeF(width, std::max(textHeight, failedSymbolSide));
        return parts;
    }
    case Kind::testing:
        break;
    }
    const double side = SpinnerView::side;
    const QFontMetricsF metrics(Typography::small());
    // The taller of the spinner and the text line sets the height. The spinner is centred by its
    // offset, the text by its alignment when painted.
    const double height = std::max(side, std::ceil(metrics.height()));
    parts.spinner = QRectF(0, (height - side) / 2, side, side);
    parts.text = QRectF(side + testingSpacing, 0, std::ceil(metrics.horizontalAdvance(text)), height);
    parts.size = QSizeF(parts.text.right(), height);
    return parts;
}

StatusPill::StatusPill(QWidget* parent)
    : QWidget(parent),
      m_chip(new ChipView(QString(), ChipView::Tone::green, false, pillSymbol(Kind::works), this)),
      m_spinner(new SpinnerView(this))
{
    // A default status is testing, so a new pill shows the spinner until setStatus is called. The
    // chip and the spinner both exist for the pill's whole life, and a change of status only
    // switches which is visible.
    showStatus();
}

void StatusPill::setStatus(const Status& status)
{
    if (m_status == status) {
        return;
    }
    m_status = status;
    showStatus();
}

void StatusPill::showStatus()
{
    m_chip->setText(m_status.kind == Kind::works ? m_status.text : QString());
    m_chip->setVisible(m_status.kind == Kind::works);
    m_spinner->setVisible(m_status.kind == Kind::testing);
    // A success and the spinner keep their ideal size; a failure takes the
    // width it is offered and the height its lines need.
    QSizePolicy policy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (m_status.kind == Kind::failed) {
        policy = QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
    }
    setSizePolicy(policy);
    setAccessibleName(shownText());
    // A new status may leave the size unchanged, and then no resize event would place the chip or
    // spinner, so it is done here. updateGeometry makes the layout ask for the new hints, and
    // update repaints the text the pill draws itself.
    placeParts();
    updateGeometry();
    update();
}

QString StatusPill::shownText() const
{
    return pillText(m_status);
}

QString StatusPill::symbol() const
{
    return pillSymbol(m_status.kind);
}

QSize StatusPill::sizeHint() const
{
    // The extra pixel keeps rounding from forcing a wrap. Text 83.4 px wide gives 12 + 5 + 84 + 1
    // = 102, and layout() then leaves it 102 - 17 = 85.
    if (m_status.kind == Kind::failed) {
        // One line when there is room for it.
        const double width = failedSymbolSide + failedSpacing +
                             std::ceil(QFontMetricsF(Typography::small()).horizontalAdvance(shownText())) + 1;
        return {int(width), heightForWidth(int(width))};
    }
    const QSizeF size = layout(m_status, 0).size;
    return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

QSize StatusPill::minimumSizeHint() const
{
    // A failure may be squeezed down to 17 + 40 = 57 px, so a long message wraps instead of
    // widening the whole row. The other kinds cannot wrap and keep their ideal size as the
    // minimum.
    if (m_status.kind == Kind::failed) {
        return {int(failedSymbolSide + failedSpacing) + 40,
                int(std::ceil(QFontMetricsF(Typography::small()).height()))};
    }
    return sizeHint();
}

bool StatusPill::hasHeightForWidth() const
{
    return m_status.kind == Kind::failed;
}

int StatusPill::heightForWidth(int width) const
{
    if (m_status.kind != Kind::failed) {
        return sizeHint().height();
    }
    return int(std::ceil(layout(m_status, width).size.height()));
}

void StatusPill::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeParts();
}

void StatusPill::placeParts()
{
    const Layout parts = layout(m_status, width());
    if (parts.capsule) {
        // The chip's frame is present only for a success and the spinner's only while testing; the
        // hidden one keeps its old place. Rounding goes outward so nothing is cut: a frame from
        // 1.5 to 16.5 becomes 1 to 17.
        m_chip->setGeometry(parts.capsule->toAlignedRect());
    }
    if (parts.spinner) {
        m_spinner->setGeometry(parts.spinner->toAlignedRect());
    }
}

void StatusPill::paintEvent(QPaintEvent*)
{
    // A success is its chip; the pill itself paints the other two.
    if (m_status.kind == Kind::works) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = StyleEnvironment::isDark(this);
    const Layout parts = layout(m_status, width());
    if (m_status.kind == Kind::testing) {
        painter.setPen(Palette::inkSoft().resolve(dark));
        painter.setFont(Typography::small());
        painter.drawText(parts.text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
        return;
    }
    const QColor& color = Palette::recordText().resolve(dark);
    // Only a failure gets this far, and layout() sets a symbol for that kind, so the optional
    // holds a value.
    Symbols::paint(painter, *parts.symbol, symbol(), color);
    QTextLayout lines(shownText(), Typography::small());
    // The text is broken again at the width layout() measured it for, so the lines painted are
    // those the pill's height was computed from.
    breakIntoLines(lines, parts.text.width());
    painter.setPen(color);
    lines.draw(&painter, parts.text.topLeft());
}

} // namespace jg
