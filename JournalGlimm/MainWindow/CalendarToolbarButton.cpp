/*
 * Runs the given action on a click or on the shortcut, which both arrive through the clicked
 * signal. A press leaves m_isOn as it is: the owner reports the new state through setIsOn(), and
 * refresh() then renews the help text, accessible value and colour.
 */
#include "JournalGlimm/MainWindow/CalendarToolbarButton.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/MainWindow/ShortcutHelp.h"
#include "JournalGlimm/Style/AccessibleValue.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"

namespace jg {

CalendarToolbarButton::CalendarToolbarButton(bool isOn, std::function<void()> action, QWidget* parent)
    : ToolbarSymbolButton(parent), m_isOn(isOn), m_action(std::move(action))
{
    AccessibleValue::set(this, {});
    setAccessibleName(L10n::string(QStringLiteral("Calendar")));
    setShortcut(shortcutKeys());
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action) {
            m_action();
        }
    });
    refresh();
}

void CalendarToolbarButton::setIsOn(bool isOn)
{
    // Reporting the same state again costs no repaint.
    if (isOn != m_isOn) {
        m_isOn = isOn;
        refresh();
    }
}

QColor CalendarToolbarButton::symbolColor() const
{
    const bool dark = StyleEnvironment::isDark(this);
    return (m_isOn ? Palette::accentText() : Palette::ink()).resolve(dark);
}

void CalendarToolbarButton::refresh()
{
    const QString help = L10n::string(m_isOn ? QStringLiteral("Back to Home") : QStringLiteral("Calendar"));
    setToolTip(ShortcutHelp::text(help, shortcutKeys()));
    AccessibleValue::set(this, m_isOn ? L10n::string(QStringLiteral("Shown")) : QString());
    // symbolColor() reads m_isOn while painting, so the new colour needs a repaint.
    update();
}

} // namespace jg
