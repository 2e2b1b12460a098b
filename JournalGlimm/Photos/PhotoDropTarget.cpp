/*
 * Makes a widget accept dragged photos for one entry and shows a highlight over it while they
 * hover. The event filter turns drag events into changes of the controller's drop target id and
 * passes dropped data to handleDrop(). The highlight doesn't follow the events directly: the
 * controller's change signal calls followTarget(), which moves m_opacity and shows or hides the
 * overlay. As the controller holds a single id, targets of different entries can't be lit for long
 * together.
 */
#include "JournalGlimm/Photos/PhotoDropTarget.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Photos/AttachmentsController.h"
#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/PaperCard.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/Typography.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace jg {

namespace {

// Where the highlight lies in the target: a paper card's card, else all of it.
QRectF highlightRect(const QWidget& target)
{
    if (const auto* card = qobject_cast<const PaperCard*>(&target)) {
        return card->cardRect();
    }
    return QRectF(target.rect());
}

// Drawn over the target, taking no clicks: the drag and the pointer reach
// what lies below.
class DropHighlight final : public QWidget {
public:
    DropHighlight(QWidget& target, const PhotoDropTarget& drop)
        : QWidget(&target), m_target(target), m_drop(drop)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        // An explicit hide() keeps the overlay from appearing along with its parent; from then on
        // the drop target decides its visibility.
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(m_drop.highlightOpacity());
        const bool dark = StyleEnvironment::isDark(this);
        const QColor accent = Palette::accent().resolve(dark);
        const QRectF area = highlightRect(m_target);
        const double radius = PhotoDropTarget::radius;
        painter.fillPath(ContinuousCorners::roundedRect(area, radius),
                         Palette::withOpacity(accent, PhotoDropTarget::fillOpacity));
        // A pen is centred on its path, so the outline is inset by half its width to stay inside
        // the area: a width of 2 insets it by 1. The radius shrinks equally to keep the corners
        // parallel to the fill's.
        const double half = PhotoDropTarget::borderWidth / 2;
        QPen dashes(Palette::withOpacity(accent, PhotoDropTarget::borderOpacity),
                    PhotoDropTarget::borderWidth);
        // Qt counts dashes in line widths.
        dashes.setDashPattern({PhotoDropTarget::dash / PhotoDropTarget::borderWidth,
                               PhotoDropTarget::gap / PhotoDropTarget::borderWidth});
        painter.strokePath(
            ContinuousCorners::roundedRect(area.adjusted(half, half, -half, -half), radius - half), dashes);
        paintCaption(painter, area, dark);
    }

private:
    void paintCaption(QPainter& painter, const QRectF& area, bool dark)
    {
        QFont font = Typography::small();
        font.setWeight(QFont::Medium);
        const QFontMetricsF metrics(font);
        const QString text = L10n::string(QStringLiteral("Drop to add photos"));
        const double symbol = 13;
        const double spacing = 5;
        // The capsule grows with the translated text: an advance of 110 gives 110 + 13 + 5 = 128
        // plus the padding on both sides.
        const double width =
            2 * PhotoDropTarget::captionPadding + symbol + spacing + metrics.horizontalAdvance(text);
        const QRectF capsule(area.center().x() - width / 2,
                             area.bottom() - PhotoDropTarget::captionBottom - PhotoDropTarget::captionHeight,
                             width, PhotoDropTarget::captionHeight);
        painter.fillPath(ContinuousCorners::capsule(capsule), Palette::accentFill().resolve(dark));
        const QColor ink = Palette::onAccentFill().resolve(dark);
        const double left = capsule.left() + PhotoDropTarget::captionPadding;
        Symbols::paint(painter, QRectF(left, capsule.center().y() - symbol / 2, symbol, symbol),
                       QStringLiteral("photo.badge.plus"), ink);
        painter.setFont(font);
        painter.setPen(ink);
        painter.drawText(QRectF(left + symbol + spacing, capsule.top(), metrics.horizontalAdvance(text) + 1,
                                capsule.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, text);
    }

    QWidget& m_target;
    const PhotoDropTarget& m_drop;
};

bool isDragEvent(QEvent::Type type)
{
    return type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::DragLeave ||
           type == QEvent::Drop;
}

} // namespace

// The target owns both this object and the highlight as children. The controller is held by
// reference only and must outlive them.
PhotoDropTarget::PhotoDropTarget(QWidget& target, AttachmentsController& controller, QString entryID)
    : QObject(&target), m_target(target), m_controller(controller), m_entryID(std::move(entryID)),
      m_highlight(new DropHighlight(target, *this))
{
    target.setAcceptDrops(true);
    target.installEventFilter(this);
    // Drags over the widgets inside the target reach them first; the
    // application filter sees them before any of them does.
    QCoreApplication::instance()->installEventFilter(this);
    m_fade.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_opacity = value.toDouble();
        m_highlight->setVisible(m_opacity > 0);
        m_highlight->update();
    });
    // The signal reaches the drop target of every page on this controller, so each one checks for
    // itself whether its entry is meant.
    connect(&m_controller, &AttachmentsController::dropTargetIDChanged, this, &PhotoDropTarget::followTarget);
    placeHighlight();
    // A drag already over the entry when the page is made shows at once.
    m_opacity = isTargeted() ? 1.0 : 0.0;
    m_highlight->setVisible(m_opacity > 0);
}

// An empty optional equals no id, so without a hovering drag this is false for every entry.
bool PhotoDropTarget::isTargeted() const
{
    return m_controller.dropTargetID() == m_entryID;
}

bool PhotoDropTarget::handlesDragOver(QObject* watched) const
{
    // The application filter also sees events of objects that aren't widgets, such as windows, so
    // this check must come before the cast.
    if (!watched->isWidgetType()) {
        return false;
    }
    auto* widget = static_cast<QWidget*>(watched);
    return widget == &m_target || m_target.isAncestorOf(widget);
}

// An event on the target itself passes here twice when the first pass returns false: through the
// application's filter, then through the target's own. Placing the highlight or scheduling a leave
// twice does no harm, and accepted drags return true, so m_enters rises once per enter.
bool PhotoDropTarget::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == &m_target && type == QEvent::Resize) {
        placeHighlight();
        return false;
    }
    if (!isDragEvent(type) || !handlesDragOver(watched)) {
        return false;
    }
    // Must come before the cast below, because a drag leave event is not a QDropEvent. Returning
    // false lets the widget under the pointer see the leave too.
    if (type == QEvent::DragLeave) {
        leave();
        return false;
    }
    auto* drop = static_cast<QDropEvent*>(event);
    if (drop->mimeData() == nullptr || !AttachmentsController::acceptsDrag(*drop->mimeData())) {
        return false;
    }
    // Copy is forced so that the source doesn't take the drop for a move and delete its files.
    // accept() keeps this action, whereas acceptProposedAction() would restore the source's
    // proposal.
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (type == QEvent::DragEnter) {
        ++m_enters;
        m_controller.setDropTargetID(m_entryID);
    } else if (type == QEvent::Drop) {
        // Cleared before the data is handed over, so the highlight starts to go without waiting
        // for the add.
        if (isTargeted()) {
            m_controller.setDropTargetID(std::nullopt);
        }
        m_controller.handleDrop(*drop->mimeData(), m_entryID);
    }
    return true;
}

void PhotoDropTarget::leave()
{
    // Crossing from one child widget to another sends a leave and then an enter, so clearing at
    // once would make the highlight flicker. If the count is 3 here and the next child's enter
    // makes it 4, the timer does nothing; if it is still 3, the drag has really left.
    const quint64 enters = m_enters;
    QTimer::singleShot(0, this, [this, enters] {
        // Another entry's target may have taken over meanwhile: only this
        // entry's own value is cleared.
        if (m_enters == enters && isTargeted()) {
            m_controller.setDropTargetID(std::nullopt);
        }
    });
}

void PhotoDropTarget::followTarget()
{
    const double wanted = isTargeted() ? 1.0 : 0.0;
    // A running fade is judged by where it is heading, a resting one by where it stands. If the
    // drag leaves at opacity 0.4 while fading in, the end value 1 differs from the wanted 0, so
    // the fade turns round; a repeated signal for the same state changes nothing.
    if ((m_fade.state() == QAbstractAnimation::Running ? m_fade.endValue().toDouble() : m_opacity) ==
        wanted) {
        return;
    }
    m_fade.stop();
    // Widgets added to the target after the highlight would otherwise cover it.
    m_highlight->raise();
    // Without motion the final opacity is set directly, doing by hand what the valueChanged
    // handler does during a fade.
    if (StyleEnvironment::reducesMotion()) {
        m_opacity = wanted;
        m_highlight->setVisible(m_opacity > 0);
        m_highlight->update();
        return;
    }
    // Starting from the current opacity lets an interrupted fade reverse without a jump.
    m_fade.setStartValue(m_opacity);
    m_fade.setEndValue(wanted);
    m_fade.setDuration(fadeMilliseconds);
    m_fade.start();
}

void PhotoDropTarget::placeHighlight()
{
    // The highlight is a child of the target, so it takes the target's own rectangle, not its
    // geometry in the parent.
    m_highlight->setGeometry(m_target.rect());
}

} // namespace jg
