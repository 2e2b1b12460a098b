/*
 * Makes a button that holds a selected flag and reports it to assistive technology. The first
 * button built registers makeAccessible with Qt, which then wraps such buttons in
 * SelectableButtonAccessible. That wrapper keeps no state of its own: it reads the flag from the
 * button and passes a press on to click().
 */
#include "JournalGlimm/Style/SelectableButton.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace jg {

namespace {

class SelectableButtonAccessible final : public QAccessibleWidget {
public:
    explicit SelectableButtonAccessible(SelectableButton* button)
        : QAccessibleWidget(button, QAccessible::Button)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = button()->isSelected();
        return state;
    }

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString& action) override
    {
        // Goes through click(), so a screen reader's press reaches the same clicked handlers as
        // the mouse; other action names are ignored.
        if (action == pressAction()) {
            button()->click();
        }
    }

private:
    SelectableButton* button() const { return static_cast<SelectableButton*>(widget()); }
};

// Asked for each class up the chain, so subclasses are served too.
QAccessibleInterface* makeAccessible(const QString& className, QObject* object)
{
    if (object != nullptr && object->isWidgetType() &&
        className == QLatin1String(SelectableButton::staticMetaObject.className())) {
        return new SelectableButtonAccessible(static_cast<SelectableButton*>(object));
    }
    return nullptr;
}

} // namespace

SelectableButton::SelectableButton(bool selected, QWidget* parent)
    : QAbstractButton(parent), m_selected(selected)
{
    static const bool installed = [] {
        QAccessible::installFactory(makeAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

void SelectableButton::setSelected(bool selected)
{
    if (selected == m_selected) {
        return;
    }
    // Stored before the event goes out, since a client may ask for state() in answer; the event
    // says only that the flag changed, not its new value.
    m_selected = selected;
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
    update();
}

} // namespace jg
