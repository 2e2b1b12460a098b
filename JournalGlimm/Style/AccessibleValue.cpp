#include "JournalGlimm/Style/AccessibleValue.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QToolButton>
#include <QVariant>
#include <QWidget>

namespace jg::AccessibleValue {

namespace {

constexpr char valueProperty[] = "jgAccessibleValue";

QAccessible::Role roleOf(QWidget* widget)
{
    if (const auto* tool = qobject_cast<QToolButton*>(widget); tool && tool->menu()) {
        return QAccessible::ButtonMenu;
    }
    if (qobject_cast<QAbstractButton*>(widget)) {
        return QAccessible::Button;
    }
    return QAccessible::Client;
}

class ValuedAccessible final : public QAccessibleWidget {
public:
    explicit ValuedAccessible(QWidget* widget) : QAccessibleWidget(widget, roleOf(widget)) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value) {
            return of(widget());
        }
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override
    {
        if (qobject_cast<QAbstractButton*>(widget())) {
            return {role() == QAccessible::ButtonMenu ? showMenuAction() : pressAction()};
        }
        return QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override
    {
        if (auto* tool = qobject_cast<QToolButton*>(widget()); tool && action == showMenuAction()) {
            tool->showMenu();
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget());
                   button && action == pressAction()) {
            button->click();
        } else {
            QAccessibleWidget::doAction(action);
        }
    }
};

// Answers only for the widget's own class, so a subclass's own interface
// (looked up first) still wins.
QAccessibleInterface* valuedWidget(const QString& className, QObject* object)
{
    if (object == nullptr || !object->isWidgetType() ||
        className != QLatin1String(object->metaObject()->className()) ||
        !object->property(valueProperty).isValid()) {
        return nullptr;
    }
    return new ValuedAccessible(static_cast<QWidget*>(object));
}

} // namespace

void set(QWidget* widget, const QString& value)
{
    static const bool installed = [] {
        QAccessible::installFactory(valuedWidget);
        return true;
    }();
    Q_UNUSED(installed);
    const QVariant before = widget->property(valueProperty);
    widget->setProperty(valueProperty, value);
    if (before.isValid() && before.toString() != value && QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(widget, value);
        QAccessible::updateAccessibility(&event);
    }
}

QString of(const QWidget* widget)
{
    return widget->property(valueProperty).toString();
}

} // namespace jg::AccessibleValue
