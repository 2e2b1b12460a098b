/*
 * Shows the palette as a paper card over a dimmed picture of the window behind it. The view model
 * holds the query, results and selection; the view passes typed text to it and answers its signals
 * by reloading, scrolling or laying out the card again. The first show either refuses, when a
 * composer or sheet is open, or attaches the model and starts the entrance; hiding detaches it.
 * One progress value drives the card's opacity, its slide and its shadow. The card's height
 * follows the list's measured height, so a new measurement leads back through layoutCard.
 */
#include "JournalGlimm/CommandPalette/CommandPaletteView.h"

#include "JournalGlimm/CommandPalette/CommandPaletteViewModel.h"
#include "JournalGlimm/CommandPalette/PaletteList.h"
#include "JournalGlimm/Foundation/AttachedSheet.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/PaperCard.h"
#include "JournalGlimm/Style/ShadowCache.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/SystemLook.h"
#include "JournalGlimm/Style/Typography.h"

#include <algorithm>
#include <cmath>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHideEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QVariantAnimation>

namespace jg {

namespace {

// Marks the card for the accessibility factory. PaletteCard declares no meta-object of its own, so
// a qobject_cast could not tell it from another widget.
constexpr char cardProperty[] = "jgPaletteCard";
// The paper's own shadows would fall outside the card widget, which clips
// them, and would be blurred anew for every height: the view paints the
// card's shadow instead.
constexpr PaperCard::Look cardLook{CommandPaletteView::cornerRadius, false, PaperElevation::page};
// The card's own shadow, deeper than a page's: black, blur 30, 14 down.
constexpr double shadowBlur = 30;
constexpr double shadowOffsetY = 14;
constexpr double searchPadding = 16;
constexpr double searchSpacing = 10;
constexpr double searchSymbolSize = 15;
constexpr double fieldFontSize = 17;
constexpr double hintSpacing = 14;
constexpr double capTextSize = 10.5;
constexpr double capPadding = 5;
constexpr double capMinimumWidth = 18;
constexpr double capHeight = 17;
constexpr double capRadius = 4;
constexpr double capLabelSpacing = 5;

double shadowOpacity(bool dark)
{
    return dark ? 0.38 : 0.16;
}

QColor dimming(bool dark)
{
    // The alpha is a whole number up to 255: 0.34 becomes 87 and 0.16 becomes 41.
    return QColor(0, 0, 0, int(std::lround(255 * (dark ? 0.34 : 0.16))));
}

// What the window shows behind `view`, which lies in a layer (its parent)
// over a host widget: the host's ancestors' own painting, the host's, and
// the host's children below the layer with theirs, all at the view's place.
// Without such a host (a view of its own), the window colour.
QPixmap pictureBehind(const QWidget& view)
{
    const double ratio = view.devicePixelRatioF();
    // The pixmap is sized in device pixels but drawn on in logical units: a view of 800 by 600 at
    // ratio 2 gets 1600 by 1200 pixels.
    QPixmap picture((QSizeF(view.size()) * ratio).toSize());
    picture.setDevicePixelRatio(ratio);
    picture.fill(view.palette().color(QPalette::Window));
    const QWidget* layer = view.parentWidget();
    QWidget* host = layer != nullptr ? layer->parentWidget() : nullptr;
    if (host == nullptr) {
        return picture;
    }
    QList<QWidget*> chain;
    for (QWidget* ancestor = host; ancestor != nullptr; ancestor = ancestor->parentWidget()) {
        // The outermost ancestor ends up first, so each nearer one paints over those it lies in.
        // The walk ends at the window, since a window's parent is not what surrounds it on screen.
        chain.prepend(ancestor);
        if (ancestor->isWindow()) {
            break;
        }
    }
    // The ancestors are drawn without their children. With them, the host would draw the layer
    // too, and this view would end up in its own backdrop.
    for (QWidget* ancestor : chain) {
        const QPoint origin = view.mapTo(ancestor, QPoint(0, 0));
        ancestor->render(&picture, -origin, QRegion(QRect(origin, view.size())),
                         QWidget::DrawWindowBackground);
    }
    const QPoint origin = view.mapTo(host, QPoint(0, 0));
    // A widget's children are kept in stacking order, lowest first, so drawing them in turn gives
    // the right overlaps.
    for (QObject* child : host->children()) {
        if (child == layer) {
            // The rest lies above the layer.
            break;
        }
        auto* sibling = qobject_cast<QWidget*>(child);
        // Windows parented to the host float on their own, and hidden widgets show nothing, so
        // neither belongs in the picture.
        if (sibling == nullptr || sibling->isWindow() || !sibling->isVisible()) {
            continue;
        }
        sibling->render(&picture, sibling->pos() - origin, QRegion(),
                        QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    return picture;
}

// The card's shadow in three slices of one blurred image: the top and the
// bottom as blurred, the rows between (which are all alike) stretched. The
// card's height changes with every result set; blurring a shadow of each
// height would stall typing, this blurs once per width.
void paintCardShadow(QPainter& painter, const QRectF& card, bool dark)
{
    const double spread = ShadowCache::spread(shadowBlur);
    // Tall enough for the rounded corners and the blur at both ends, plus two rows between that
    // are not touched by either.
    const double sliceHeight = 2 * (CommandPaletteView::cornerRadius + spread) + 2;
    // A card lower than the slice gets the shadow of the slice height, which keeps the stretched
    // part from turning negative.
    const double height = std::max(card.height(), sliceHeight);
    const QImage shadow =
        ShadowCache::shadow(QSizeF(card.width(), sliceHeight), CommandPaletteView::cornerRadius, shadowBlur,
                            shadowOpacity(dark), painter.device()->devicePixelRatio());
    const double ratio = shadow.devicePixelRatio();
    const QSizeF size = shadow.deviceIndependentSize();
    // The image is larger than the shape it was blurred from by the same margin on opposite sides,
    // so half of the surplus is taken off before the shadow is moved down.
    const QPointF origin = card.topLeft() -
                           QPointF((size.width() - card.width()) / 2, (size.height() - sliceHeight) / 2) +
                           QPointF(0, shadowOffsetY);
    // Leaves at least two rows for the middle. An image 200 high made from a slice of 120 gives
    // halves of 99 and 2 source rows; for a card 400 high those rows stretch to 400 + 80 - 198 =
    // 282, and the three parts add up to 480, the card plus the same surplus of 80.
    const double half = std::floor(size.height() / 2) - 1;
    const double stretched = height + (size.height() - sliceHeight) - 2 * half;
    // Source rectangles are given in the image's own pixels, while the targets are in logical
    // units.
    const auto pixels = [ratio](const QRectF& rect) {
        return QRectF(rect.topLeft() * ratio, rect.size() * ratio);
    };
    painter.drawImage(QRectF(origin, QSizeF(size.width(), half)), shadow,
                      pixels(QRectF(0, 0, size.width(), half)));
    painter.drawImage(QRectF(origin + QPointF(0, half), QSizeF(size.width(), stretched)), shadow,
                      pixels(QRectF(0, half, size.width(), size.height() - 2 * half)));
    painter.drawImage(QRectF(origin + QPointF(0, half + stretched), QSizeF(size.width(), half)), shadow,
                      pixels(QRectF(0, size.height() - half, size.width(), half)));
}

struct Hint {
    QString key;
    QString label;
};

// Paints one key cap and its label from `x`; returns the width used.
double paintHint(QPainter& painter, double x, double centreY, const Hint& hint, bool dark)
{
    const QFont capFont = Typography::systemFont(capTextSize, QFont::Medium);
    const double textWidth = QFontMetricsF(capFont).horizontalAdvance(hint.key);
    // A short key such as one arrow gets the minimum of 18, close to the height of 17; longer
    // names widen the cap.
    const double capWidth = std::max(capMinimumWidth, textWidth + 2 * capPadding);
    const QRectF cap(x, centreY - capHeight / 2, capWidth, capHeight);
    painter.fillPath(ContinuousCorners::roundedRect(cap, capRadius), Palette::paper().resolve(dark));
    painter.fillPath(ContinuousCorners::border(cap, capRadius, 1), Palette::rule().resolve(dark));
    painter.setPen(Palette::inkSoft().resolve(dark));
    painter.setFont(capFont);
    painter.drawText(cap, Qt::AlignCenter, hint.key);
    const QFont& labelFont = Typography::small();
    const double labelWidth = QFontMetricsF(labelFont).horizontalAdvance(hint.label);
    const double labelX = cap.right() + capLabelSpacing;
    painter.setFont(labelFont);
    painter.drawText(QRectF(labelX, centreY - capHeight, labelWidth + 1, 2 * capHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, hint.label);
    return capWidth + capLabelSpacing + labelWidth;
}

// Has to add up to what paintHint returns, since the hint at the right edge is placed by this
// width before it is painted. A change to the cap or label there is needed here as well.
double hintWidth(const Hint& hint)
{
    const double textWidth =
        QFontMetricsF(Typography::systemFont(capTextSize, QFont::Medium)).horizontalAdvance(hint.key);
    return std::max(capMinimumWidth, textWidth + 2 * capPadding) + capLabelSpacing +
           QFontMetricsF(Typography::small()).horizontalAdvance(hint.label);
}

// The card: the search row, the list between two rules and the footer of
// key hints, on paper. Clicks inside it stay inside it.
class PaletteCard final : public QWidget {
public:
    PaletteCard(CommandPaletteViewModel& palette, QWidget* parent) : QWidget(parent), m_palette(&palette)
    {
        setProperty(cardProperty, true);
        setAccessibleName(L10n::string(QStringLiteral("Jump to…")));
    }

    // Places the field and the list inside the card and keeps the list's height, from which
    // paintEvent finds the second rule and the footer. The card must already have its new
    // geometry, because the widths come from width().
    void place(QLineEdit* field, QWidget* list, double listHeight)
    {
        m_listHeight = listHeight;
        const double fieldX = searchPadding + searchSymbolSize + searchSpacing;
        field->setGeometry(QRectF(fieldX, 0, std::max(0.0, width() - fieldX - searchPadding),
                                  CommandPaletteView::searchRowHeight)
                               .toRect());
        list->setGeometry(QRectF(0, CommandPaletteView::searchRowHeight + CommandPaletteView::ruleHeight,
                                 width(), listHeight)
                              .toRect());
        update();
    }

    CommandPaletteViewModel* palette() const { return m_palette; }

protected:
    // An ignored press would travel up to the view, which takes a press as a click beside the card
    // and closes the palette.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }

    void paintEvent(QPaintEvent*) override
    {
        const bool dark = StyleEnvironment::isDark(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF card = rect();
        PaperCard::paintBackground(painter, card, cardLook, dark);
        painter.save();
        // The footer's tint is a plain rectangle and would show outside the rounded lower corners
        // without this clip.
        painter.setClipPath(ContinuousCorners::roundedRect(card, CommandPaletteView::cornerRadius));

        const QColor inkSoft = Palette::inkSoft().resolve(dark);
        const double rowHeight = CommandPaletteView::searchRowHeight;
        Symbols::paint(
            painter,
            QRectF(searchPadding, (rowHeight - searchSymbolSize) / 2, searchSymbolSize, searchSymbolSize),
            QStringLiteral("magnifyingglass"), inkSoft);

        const QColor rule = Palette::rule().resolve(dark);
        const double firstRule = rowHeight;
        const double secondRule = firstRule + CommandPaletteView::ruleHeight + m_listHeight;
        painter.fillRect(QRectF(0, firstRule, card.width(), CommandPaletteView::ruleHeight), rule);
        painter.fillRect(QRectF(0, secondRule, card.width(), CommandPaletteView::ruleHeight), rule);

        const QRectF footer(0, secondRule + CommandPaletteView::ruleHeight, card.width(),
                            CommandPaletteView::footerHeight);
        painter.fillRect(footer, Palette::withOpacity(Palette::paperDeep().resolve(dark), dark ? 0.35 : 0.5));
        const double centreY = footer.center().y();
        double x = searchPadding;
        const Hint hints[] = {{QStringLiteral("↑↓"), L10n::string(QStringLiteral("Move"))},
                              {QStringLiteral("↩"), L10n::string(QStringLiteral("Open"))},
                              {QStringLiteral("esc"), L10n::string(QStringLiteral("Close"))}};
        for (const Hint& hint : hints) {
            // Each hint starts where the one before ended, plus the spacing, so x finishes one
            // spacing past the last label.
            x += paintHint(painter, x, centreY, hint, dark) + hintSpacing;
        }
        const Hint jump{QKeySequence(Qt::CTRL | Qt::Key_K).toString(QKeySequence::NativeText),
                        L10n::string(QStringLiteral("Jump to…"))};
        const double jumpX = footer.right() - searchPadding - hintWidth(jump);
        // The shortcut hint is dropped on a narrow card instead of running into the others. As x
        // already includes the spacing, a hint that is shown keeps at least 14 from its neighbour.
        if (jumpX >= x) {
            painter.setOpacity(0.8);
            paintHint(painter, jumpX, centreY, jump, dark);
            painter.setOpacity(1);
        }
        painter.restore();
        // Painted after the clip is lifted and last of all, so the rules and the footer's tint do
        // not cover the edge.
        PaperCard::paintBorder(painter, card, cardLook, dark);
    }

private:
    // The view model is a child of the view, added before the card, so it can be deleted while the
    // card still exists; the pointer then reads null.
    QPointer<CommandPaletteViewModel> m_palette;
    double m_listHeight = 1;
};

// The card for assistive technology: one dialog named "Jump to…" whose
// close action closes the palette, as Escape does.
class AccessiblePaletteCard final : public QAccessibleWidget {
public:
    explicit AccessiblePaletteCard(QWidget* card)
        : QAccessibleWidget(card, QAccessible::Dialog, L10n::string(QStringLiteral("Jump to…")))
    {
    }

    QStringList actionNames() const override { return {closeAction()}; }
    void doAction(const QString& name) override
    {
        if (name != closeAction()) {
            return;
        }
        // The cast holds because the factory makes this interface only for widgets with the card's
        // property, which PaletteCard sets on itself.
        if (CommandPaletteViewModel* palette = static_cast<PaletteCard*>(widget())->palette()) {
            palette->close();
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    static QString closeAction() { return QStringLiteral("close"); }
};

// Qt asks an installed factory about objects of other kinds too. Returning null leaves those to
// the other factories.
QAccessibleInterface* accessibleCard(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr || !widget->property(cardProperty).toBool()) {
        return nullptr;
    }
    return new AccessiblePaletteCard(widget);
}

} // namespace

// The inset is a tenth of the height, within 12 and 64: 500 gives 50, and from 640 up it stays 64.
// The list gets what the fixed rows and the room below leave, but no less than 96, so in a very
// low view the card can reach past the bottom.
CommandPaletteView::Geometry CommandPaletteView::geometry(double height)
{
    Geometry geometry;
    geometry.topInset = std::clamp(height * 0.1, 12.0, 64.0);
    geometry.maxListHeight =
        std::clamp(height - geometry.topInset - searchRowHeight - footerHeight - 2 * ruleHeight - roomBelow,
                   96.0, 384.0);
    return geometry;
}

// Measured content of 0 still gives a height of 1; 500 under a limit of 384 gives 384.
double CommandPaletteView::listHeight(double limit, double measured)
{
    return std::min(limit, std::max(measured, 1.0));
}

// Takes over the given view model, or makes one when it is null. Either way the model becomes a
// child of the view and is deleted with it, so a caller must not delete it or use it beyond the
// view's life.
CommandPaletteView::CommandPaletteView(AppModel& model, CommandPaletteViewModel* palette, QWidget* parent)
    : QWidget(parent), m_model(model), m_palette(palette != nullptr ? palette : new CommandPaletteViewModel)
{
    static const bool accessibilityInstalled = [] {
        QAccessible::installFactory(accessibleCard);
        return true;
    }();
    Q_UNUSED(accessibilityInstalled);

    m_palette->setParent(this);
    // An interval of zero fires once the event loop is reached again, and restarting a pending
    // timer keeps it to one shot. A burst of resizes therefore ends in one new picture.
    m_backdropTimer.setSingleShot(true);
    m_backdropTimer.setInterval(0);
    connect(&m_backdropTimer, &QTimer::timeout, this, &CommandPaletteView::takeBackdrop);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // It paints every pixel (the picture of the window behind), so nothing
    // underneath is painted again when the card changes.
    setAttribute(Qt::WA_OpaquePaintEvent, true);

    m_card = new PaletteCard(*m_palette, this);
    m_field = new QLineEdit(m_card);
    m_field->setFrame(false);
    m_field->setFont(Typography::systemFont(fieldFontSize, QFont::Normal, Typography::Design::serif));
    m_field->setPlaceholderText(L10n::string(QStringLiteral("Jump to an entry, date, tag or action…")));
    m_field->setAccessibleName(L10n::string(QStringLiteral("Jump to…")));
    m_list = new PaletteList(*m_palette, m_card);

    connect(m_field, &QLineEdit::textChanged, m_palette, &CommandPaletteViewModel::setQuery);
    // Reached only when the key monitor left Return to the field.
    connect(m_field, &QLineEdit::returnPressed, m_palette, &CommandPaletteViewModel::runSelected);
    connect(m_palette, &CommandPaletteViewModel::queryChanged, this, [this] {
        // The field and the model feed each other. Setting equal text again would move the cursor
        // to the end while the user is editing in the middle.
        if (m_field->text() != m_palette->query()) {
            m_field->setText(m_palette->query());
        }
    });
    // New results are loaded before the scroll, so that it applies to the new rows.
    connect(m_palette, &CommandPaletteViewModel::resultsGenerationChanged, this, [this] {
        m_list->reload();
        m_list->scrollToTopOfResults();
    });
    connect(m_palette, &CommandPaletteViewModel::selectedIDChanged, m_list, &PaletteList::scrollToSelection);
    connect(m_list, &PaletteList::contentMeasured, this, &CommandPaletteView::listMeasured);
    // Watched from the value it has now: a palette cannot open while locked.
    connect(&model.appLock(), &AppLock::isLockedChanged, this, [this] {
        // The signal also comes when the app unlocks, which must leave the palette alone.
        if (m_model.appLock().isLocked()) {
            m_palette->close();
        }
    });
    if (const SystemLook* look = StyleEnvironment::systemLook()) {
        connect(look, &SystemLook::isDarkChanged, this, &CommandPaletteView::refresh);
    }
    applyFieldColours();
}

CommandPaletteView::~CommandPaletteView()
{
    // Drops the delayed focus call still waiting on this token. The detach below may be the second
    // one, after hideEvent's, or come without any attach when showEvent refused, so detaching has
    // to stand both.
    m_viewStop.request_stop();
    m_palette->detach();
}

// Brings everything that was resolved for light or dark up to date. The field's palette and the
// dimmed picture hold finished colours, so a repaint alone would leave them in the old look.
void CommandPaletteView::refresh()
{
    applyFieldColours();
    if (m_appeared) {
        takeBackdrop();
    }
    if (m_field->text() != m_palette->query()) {
        m_field->setText(m_palette->query());
    }
    m_list->reload();
    layoutCard();
    update();
}

void CommandPaletteView::applyFieldColours()
{
    const bool dark = StyleEnvironment::isDark(this);
    QPalette colours = m_field->palette();
    colours.setColor(QPalette::Text, Palette::ink().resolve(dark));
    colours.setColor(QPalette::PlaceholderText, Palette::inkSoft().resolve(dark));
    // The field has no ground of its own, so the card's paper shows through it.
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Window, Qt::transparent);
    m_field->setPalette(colours);
    m_field->setAutoFillBackground(false);
}

void CommandPaletteView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A view can be shown again, for instance when its window is restored. Attaching and the
    // entrance belong to the first time only.
    if (m_shownOnce) {
        return;
    }
    m_shownOnce = true;
    QWidget* window = m_model.mainWindow();
    // Refused while a composer or a sheet is open. The model is never attached and m_appeared
    // stays false, so no shadow is painted while the view goes away.
    if (m_model.showingComposer() || (window != nullptr && AttachedSheet::of(window) != nullptr)) {
        m_model.setShowingCommandPalette(false);
        return;
    }
    m_palette->attach(m_model);
    appear();
}

void CommandPaletteView::takeBackdrop()
{
    m_backdrop = pictureBehind(*this);
    QPainter painter(&m_backdrop);
    // The dimming becomes part of the picture, so a repaint copies pixels without blending the
    // whole area again. The rectangle is in logical units, as the pixmap carries its ratio.
    painter.fillRect(QRectF(QPointF(0, 0), m_backdrop.deviceIndependentSize()),
                     dimming(StyleEnvironment::isDark(this)));
    update();
}

void CommandPaletteView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Closing hides the palette before deleting it later: its keys and its
    // searches end now.
    if (event->spontaneous()) {
        return;
    }
    m_palette->detach();
    // Hidden while still open (its window was hidden): close it once this
    // hiding is over, so the window never comes back with a palette that
    // takes no keys.
    if (m_model.showingCommandPalette()) {
        // The application is the context, not this view, which may be deleted before the queued
        // call runs. The pointer covers the model going away first.
        QMetaObject::invokeMethod(
            qApp,
            [model = QPointer<AppModel>(&m_model)] {
                if (model) {
                    model->setShowingCommandPalette(false);
                }
            },
            Qt::QueuedConnection);
    }
}

void CommandPaletteView::appear()
{
    // Set before the first layout and paint of the entrance: from here on resizing renews the
    // backdrop and paintEvent draws the shadow.
    m_appeared = true;
    const bool reduced = StyleEnvironment::reducesMotion();
    auto* card = m_card;
    auto* fade = new QGraphicsOpacityEffect(card);
    fade->setOpacity(0);
    // The card now owns the effect, and clearing it at the end deletes it. That is why the
    // animation looks the effect up at each step and does not keep a pointer.
    card->setGraphicsEffect(fade);
    m_entrance = new QVariantAnimation(this);
    m_entrance->setStartValue(0.0);
    m_entrance->setEndValue(1.0);
    // With reduced motion the card still fades, over a duration of its own, but layoutCard leaves
    // out the slide.
    m_entrance->setDuration(reduced ? reducedEntranceMilliseconds : entranceMilliseconds);
    m_entrance->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_entrance, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toDouble();
        if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_card->graphicsEffect())) {
            effect->setOpacity(m_progress);
        }
        layoutCard();
        update();
    });
    connect(m_entrance, &QVariantAnimation::finished, this, [this] {
        m_progress = 1;
        // The effect renders through a pixmap; the settled card needs none.
        m_card->setGraphicsEffect(nullptr);
        layoutCard();
        update();
    });
    m_entrance->start();

    m_field->setFocus(Qt::OtherFocusReason);
    // Taken once the focus has left the window behind, which then shows no
    // focused field.
    takeBackdrop();
    // Once more after the window has settled; a no-op when the palette has
    // closed meanwhile.
    CommandPaletteViewModel::later(
        m_model.clock(), focusAgainSeconds,
        [field = QPointer<QLineEdit>(m_field)] {
            if (field) {
                field->setFocus(Qt::OtherFocusReason);
            }
        },
        m_viewStop.get_token());
}

// The card is laid out first, so that the scrolling works with the list's new height. The
// selection comes last, because going to the top could leave it out of sight.
void CommandPaletteView::listMeasured(double height)
{
    m_measuredListHeight = height;
    layoutCard();
    m_list->scrollToTopOfResults();
    m_list->scrollToSelection();
}

void CommandPaletteView::layoutCard()
{
    const Geometry placement = geometry(height());
    const double list = listHeight(placement.maxListHeight, m_measuredListHeight);
    // Keeps a margin on both sides until the maximum width is reached, and stops at 0 in a view
    // narrower than its margins.
    const double cardWidth = std::min(maximumCardWidth, std::max(0.0, width() - 2 * sideMargin));
    // The card starts above its place and moves down: at progress 0.25 it is still three quarters
    // of entranceOffset too high, at 1 it has arrived.
    const double offset = StyleEnvironment::reducesMotion() ? 0 : -entranceOffset * (1 - m_progress);
    // The same parts, in the same sizes, as PaletteCard::paintEvent stacks and geometry()
    // subtracts. A row added to the card has to be counted in all three.
    const double cardHeight = searchRowHeight + 2 * ruleHeight + list + footerHeight;
    m_card->setGeometry(
        QRectF((width() - cardWidth) / 2, placement.topInset + offset, cardWidth, cardHeight).toRect());
    static_cast<PaletteCard*>(m_card)->place(m_field, m_list, list);
}

void CommandPaletteView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutCard();
    // The window behind is laid out anew for its size first.
    if (m_appeared) {
        // Until the new picture is taken, paintEvent fills in around the one of the old size.
        m_backdropTimer.start();
    }
}

void CommandPaletteView::paintEvent(QPaintEvent* event)
{
    const bool dark = StyleEnvironment::isDark(this);
    QPainter painter(this);
    const QRect dirty = event->rect();
    // The view promises opaque painting, so pixels the picture does not cover must be filled here;
    // before the first picture that is the whole area. At a fractional ratio rounding can make the
    // sizes differ too: 333 at 1.5 is stored as 500 pixels, or 333.33. The fill then merely lies
    // under the picture.
    if (m_backdrop.deviceIndependentSize() != QSizeF(size())) {
        painter.fillRect(dirty, QWidget::palette().color(QPalette::Window));
        painter.fillRect(dirty, dimming(dark));
    }
    if (!m_backdrop.isNull()) {
        const double ratio = m_backdrop.devicePixelRatio();
        // Only the changed part is copied, with its source scaled to the pixmap's pixels.
        painter.drawPixmap(QRectF(dirty), m_backdrop,
                           QRectF(QPointF(dirty.topLeft()) * ratio, QSizeF(dirty.size()) * ratio));
    }
    if (!m_appeared) {
        return;
    }
    // The shadow is painted by the view, outside the card's opacity effect, so it needs the same
    // progress to fade in together with the card.
    painter.setOpacity(m_progress);
    paintCardShadow(painter, m_card->geometry(), dark);
}

void CommandPaletteView::mousePressEvent(QMouseEvent* event)
{
    // The backdrop: everything beside the card.
    event->accept();
    m_palette->close();
}

} // namespace jg
