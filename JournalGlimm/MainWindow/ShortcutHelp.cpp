/*
 * Joins the text and the shortcut's native spelling without translating or checking either.
 */
#include "JournalGlimm/MainWindow/ShortcutHelp.h"

namespace jg::ShortcutHelp {

QString text(const QString& localized, const QKeySequence& shortcut)
{
    return localized + QStringLiteral(" (") + shortcut.toString(QKeySequence::NativeText) + QLatin1Char(')');
}

} // namespace jg::ShortcutHelp
