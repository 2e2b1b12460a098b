#include "JournalGlimm/SettingsWindow/CompanionChoiceCard.h"

#include "JournalGlimm/Mascot/CompanionCard.h"
#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPainter>

namespace jg {

namespace {

// What screen readers get of a card: a pressable button named by its caption
// that can be selected and is selected while it stands for the choice.
class CompanionChoiceAccessible final : public QAccessibleWidget {
public:
    explicit CompanionChoiceAccessible(CompanionChoiceCard* card)
        : QAccessibleWidget(card, QAccessible::Button)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = static_cast<const CompanionChoiceCard*>(widget())->isSelected();
        return state;
    }

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString& action) override
    {
        if (action == pressAction()) {
            static_cast<CompanionChoiceCard*>(widget())->click();
        }
    }
};

QAccessibleInterface* accessibleCard(const QString& className, QObject* object)
{
    if (object != nullptr && object->isWidgetType() &&
        className == QLatin1String(CompanionChoiceCard::staticMetaObject.className())) {
        return new CompanionChoiceAccessible(static_cast<CompanionChoiceCard*>(object));
    }
    return nullptr;
}

} // namespace

CompanionChoiceCard::CompanionChoiceCard(const QString& title, bool isSelected, std::function<void()> choose,
                                         QWidget* preview, QWidget* parent)
    : QAbstractButton(parent), m_selected(isSelected), m_choose(std::move(choose)), m_preview(preview)
{
    static const bool installed = [] {
        QAccessible::installFactory(accessibleCard);
        return true;
    }();
    Q_UNUSED(installed);
    setText(title);
    setAccessibleName(title);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(CompanionCard::cardSize());
    m_preview->setParent(this);
    m_preview->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_preview->setGeometry((CompanionCard::width - CompanionCard::mascotSize.width()) / 2,
                           CompanionCard::topPadding, CompanionCard::mascotSize.width(),
                           CompanionCard::mascotSize.height());
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_choose) {
            m_choose();
        }
    });
}

void CompanionChoiceCard::setSelected(bool selected)
{
    if (selected == m_selected) {
        return;
    }
    m_selected = selected;
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
    update();
}

QSize CompanionChoiceCard::sizeHint() const
{
    return CompanionCard::cardSize();
}

void CompanionChoiceCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool dark = StyleEnvironment::isDark(this);
    CompanionCard::paintFace(painter, rect(), text(), m_selected, dark);
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        // Keyboard focus: a ring just inside the border, clear of the selection's.
        const QRectF ring = QRectF(rect()).adjusted(3, 3, -3, -3);
        painter.fillPath(ContinuousCorners::border(ring, CompanionCard::cornerRadius - 3, 1.5),
                         Palette::withOpacity(Palette::accent().resolve(dark), 0.6));
    }
}

void CompanionChoiceCard::keyPressEvent(QKeyEvent* event)
{
    // Space is the button's own; Return and Enter choose too.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

bool CompanionChoiceCard::hitButton(const QPoint& position) const
{
    return ContinuousCorners::roundedRect(rect(), CompanionCard::cornerRadius).contains(position);
}

} // namespace jg
