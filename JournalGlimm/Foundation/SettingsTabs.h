#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace jg {

// Reaching the tabs of the open settings window from commands and
// self-tests, without knowing its type.
namespace SettingsTabs {

// Selects a tab of the open settings window by its label, compared whole:
// the settings window is the visible window whose toolbar carries an action
// labelled `firstTab` (its "General" tab in the interface language), one
// checkable action per tab. True when that tab's action is already checked
// (it is left alone) or, enabled, was triggered; false without such a window
// or tab, or for a disabled one.
bool select(const QString& label, const QString& firstTab);

// The visible settings window told apart that way; null without one.
QWidget* window(const QString& firstTab);

// The labels of the tab actions of `window`'s tab tool bar, in order.
QStringList labels(const QWidget& window, const QString& firstTab);

} // namespace SettingsTabs

} // namespace jg
