/*
 * Keeps the symbol for the base class to ask for through symbol() and runs the stored action on a
 * click; with an empty action a click does nothing.
 */
#include "JournalGlimm/MainWindow/ActionToolbarButton.h"

namespace jg {

ActionToolbarButton::ActionToolbarButton(QString symbol, const QString& help, std::function<void()> action,
                                         QWidget* parent)
    : ToolbarSymbolButton(parent), m_symbol(std::move(symbol)), m_action(std::move(action))
{
    setToolTip(help);
    setAccessibleName(help);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action) {
            m_action();
        }
    });
}

} // namespace jg
