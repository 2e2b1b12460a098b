#pragma once

#include <QKeySequence>
#include <QString>

namespace jg {

// Help texts that name a control's keyboard shortcut: the looked-up text, a
// space and the shortcut in parentheses as the desktop writes it ("Calendar
// (Ctrl+2)"). The shortcut is never looked up; accessible names use the
// text alone.
namespace ShortcutHelp {

QString text(const QString& localized, const QKeySequence& shortcut);

} // namespace ShortcutHelp

} // namespace jg
