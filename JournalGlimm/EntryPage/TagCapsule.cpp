/*
 * Draws a tag capsule whose remove button opens under the pointer, and passes clicks, menu choices
 * and the accessibility action on to two callbacks. One number, m_openness, drives the look: the
 * hover animation changes it, layout() turns it into rectangles, and sizeHint(), place() and
 * paintEvent() read those, so size, buttons and text agree. Code that changes m_openness must then
 * call updateGeometry(), place() and update(). The capsule paints the background and the text, the
 * tag button is an invisible click area over them, and the remove button paints itself.
 */
#include "JournalGlimm/EntryPage/TagCapsule.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/Typography.h"

#include <cmath>
#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>

namespace jg {

namespace {

QString removeTagText()
{
    return L10n::string(QStringLiteral("Remove tag"));
}

QString showEntriesText()
{
    return L10n::string(QStringLiteral("Show entries with this tag"));
}

QString shownTag(const QString& tag)
{
    return u'#' + tag;
}

// A button that draws nothing itself: the capsule paints what it shows.
class TagTextButton final : public QAbstractButton {
public:
    explicit TagTextButton(QWidget* parent) : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {}
};

// The small cross on a circle that opens while the pointer is over the capsule.
class RemoveButton final : public QAbstractButton {
public:
    explicit RemoveButton(TagCapsule& capsule) : QAbstractButton(&capsule), m_capsule(capsule)
    {
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Fades in with the opening: half open gives 0.8 × 0.5 = 0.4.
        painter.setOpacity(TagCapsule::removeOpacity * m_capsule.openness());
        const bool dark = StyleEnvironment::isDark(this);
        // The circle keeps its full side even while the button is narrower, and sits at the left
        // edge; in a button 22 high it starts at y 5.
        const QRectF circle(0, (height() - TagCapsule::removeSide) / 2, TagCapsule::removeSide,
                            TagCapsule::removeSide);
        // False as soon as the pointer leaves, so the closing animation shows the cross without
        // its circle.
        if (m_capsule.hovering()) {
            painter.setBrush(
                Palette::withOpacity(Palette::accent().resolve(dark), TagCapsule::removeCircleOpacity));
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(circle);
        }
        const double side = TagCapsule::removeSymbolSide;
        Symbols::paint(painter, QRectF(circle.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                       QStringLiteral("xmark"), Palette::accentText().resolve(dark));
    }

private:
    TagCapsule& m_capsule;
};

// The capsule as one element with the custom action "Remove tag" while it
// can be removed.
class TagCapsuleAccessible final : public QAccessibleWidget {
public:
    explicit TagCapsuleAccessible(TagCapsule* capsule) : QAccessibleWidget(capsule, QAccessible::Grouping) {}

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (capsule()->removable()) {
            names.append(removeTagText());
        }
        return names;
    }

    void doAction(const QString& action) override
    {
        // Checked again here, as the capsule may have stopped being removable since the names were
        // listed.
        if (action == removeTagText() && capsule()->removable()) {
            capsule()->remove();
        } else {
            QAccessibleWidget::doAction(action);
        }
    }

private:
    TagCapsule* capsule() const { return static_cast<TagCapsule*>(widget()); }
};

QAccessibleInterface* tagCapsuleAccessible(const QString& className, QObject* object)
{
    // Returning null leaves the object to other factories, and the cast below relies on this
    // check.
    if (object == nullptr || className != QLatin1String(TagCapsule::staticMetaObject.className())) {
        return nullptr;
    }
    return new TagCapsuleAccessible(static_cast<TagCapsule*>(object));
}

} // namespace

TagCapsule::Layout TagCapsule::layout(const QString& tag, bool removable, double openness)
{
    const double open = removable ? std::clamp(openness, 0.0, 1.0) : 0.0;
    const double textWidth = std::ceil(QFontMetricsF(Typography::chip()).horizontalAdvance(shownTag(tag)));
    Layout parts;
    parts.text = QRectF(leadingPadding, 0, textWidth, height);
    double right = parts.text.right();
    // With a text 40 wide, the text ends at 50 and the button starts at 53. Closed, the button is
    // 0 wide and the capsule 53 + 10 = 63; half open, 59 + 7.5 = 66.5; open, 65 + 5 = 70. A
    // capsule that cannot be removed is 50 + 10 = 60.
    if (removable) {
        parts.remove = QRectF(right + spacing, 0, removeSide * open, height);
        right = parts.remove->right();
    }
    const double trailing = trailingPadding + (hoverTrailingPadding - trailingPadding) * open;
    parts.capsule = QRectF(0, 0, right + trailing, height);
    return parts;
}

TagCapsule::TagCapsule(QString tag, bool removable, std::function<void()> onFilter,
                       std::function<void()> onRemove, QWidget* parent)
    : QWidget(parent), m_tag(std::move(tag)), m_removable(removable), m_onFilter(std::move(onFilter)),
      m_onRemove(std::move(onRemove)), m_tagButton(new TagTextButton(this)),
      m_removeButton(new RemoveButton(*this))
{
    // The initialiser of a static runs once, so the factory is installed with the first capsule
    // only.
    static const bool installed = [] {
        QAccessible::installFactory(tagCapsuleAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(shownTag(m_tag));
    m_tagButton->setToolTip(showEntriesText());
    m_tagButton->setAccessibleName(showEntriesText() + u' ' + m_tag);
    m_removeButton->setToolTip(removeTagText());
    m_removeButton->setAccessibleName(removeTagText() + u' ' + m_tag);
    connect(m_tagButton, &QAbstractButton::clicked, this, &TagCapsule::filter);
    connect(m_removeButton, &QAbstractButton::clicked, this, &TagCapsule::remove);
    m_hover.setDuration(hoverMilliseconds);
    m_hover.setEasingCurve(QEasingCurve::OutCubic);
    // Each step changes the size hint as well as the drawing, so the parent layout has to hear of
    // it.
    connect(&m_hover, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_openness = value.toDouble();
        updateGeometry();
        place();
        update();
    });
    setRemovable(removable);
}

void TagCapsule::setRemovable(bool removable)
{
    m_removable = removable;
    // For a removable capsule, place() below hides the button again while it is still closed.
    m_removeButton->setVisible(removable);
    if (!removable) {
        // A running animation would set m_openness again after the reset.
        m_hover.stop();
        m_openness = 0;
    }
    updateGeometry();
    place();
    update();
}

void TagCapsule::filter()
{
    if (m_onFilter) {
        m_onFilter();
    }
}

void TagCapsule::remove()
{
    // The button, the menu and the accessibility action all end here. The capsule may have become
    // unremovable while its menu was open, so the flag is read at the last moment.
    if (m_removable && m_onRemove) {
        m_onRemove();
    }
}

QSize TagCapsule::sizeHint() const
{
    const QRectF capsule = layout(m_tag, m_removable, m_openness).capsule;
    // `height` is the class constant 22 here, which hides QWidget::height(). The width is rounded
    // up, 66.5 to 67, so that the parts fit.
    return {int(std::ceil(capsule.width())), int(height)};
}

void TagCapsule::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = StyleEnvironment::isDark(this);
    const Layout parts = layout(m_tag, m_removable, m_openness);
    painter.fillPath(ContinuousCorners::capsule(QRectF(rect())),
                     Palette::withOpacity(Palette::accent().resolve(dark), tintOpacity));
    painter.setFont(Typography::chip());
    painter.setPen(Palette::accentText().resolve(dark));
    painter.drawText(parts.text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownTag(m_tag));
}

void TagCapsule::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void TagCapsule::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    setHovering(true);
}

void TagCapsule::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    setHovering(false);
}

void TagCapsule::contextMenuEvent(QContextMenuEvent* event)
{
    // popup() returns at once, so the menu has to outlive this method: it lives on the heap and
    // deletes itself on closing.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (m_removable) {
        connect(menu->addAction(removeTagText()), &QAction::triggered, this, &TagCapsule::remove);
    }
    connect(menu->addAction(showEntriesText()), &QAction::triggered, this, &TagCapsule::filter);
    menu->popup(event->globalPos());
}

void TagCapsule::setHovering(bool hovering)
{
    if (m_hovering == hovering) {
        return;
    }
    m_hovering = hovering;
    if (!m_removable) {
        update();
        return;
    }
    const double target = hovering ? 1 : 0;
    m_hover.stop();
    if (StyleEnvironment::reducesMotion()) {
        m_openness = target;
        updateGeometry();
        place();
        update();
        return;
    }
    // Starts from the present openness: a pointer that leaves at 0.6 closes from 0.6, without a
    // jump to 1.
    m_hover.setStartValue(m_openness);
    m_hover.setEndValue(target);
    m_hover.start();
}

void TagCapsule::place()
{
    const Layout parts = layout(m_tag, m_removable, m_openness);
    m_tagButton->setGeometry(QRectF(0, 0, parts.text.right(), height).toAlignedRect());
    if (parts.remove) {
        // As wide as the room it has: the circle is clipped while it opens.
        m_removeButton->setGeometry(parts.remove->toAlignedRect());
        // The button is 12 wide when open, so it appears at an openness of about 0.04. While
        // hidden it takes no Tab focus.
        m_removeButton->setVisible(parts.remove->width() > 0.5);
    }
}

} // namespace jg
