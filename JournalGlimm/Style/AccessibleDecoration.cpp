#include "JournalGlimm/Style/AccessibleDecoration.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace jg::AccessibleDecoration {

namespace {

constexpr char hiddenProperty[] = "jgAccessibleDecoration";

class HiddenDecoration final : public QAccessibleWidget {
public:
    explicit HiddenDecoration(QWidget* widget) : QAccessibleWidget(widget, QAccessible::NoRole) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        return state;
    }
};

QAccessibleInterface* hiddenWidget(const QString&, QObject* object)
{
    if (object == nullptr || !object->isWidgetType() || !object->property(hiddenProperty).toBool()) {
        return nullptr;
    }
    return new HiddenDecoration(static_cast<QWidget*>(object));
}

} // namespace

void hide(QWidget* widget)
{
    static const bool installed = [] {
        QAccessible::installFactory(hiddenWidget);
        return true;
    }();
    Q_UNUSED(installed);
    widget->setProperty(hiddenProperty, true);
}

} // namespace jg::AccessibleDecoration
