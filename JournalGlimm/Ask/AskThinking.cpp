/*
 * Looks up the row's sentence and hands it, with look, to CompanionWorkingRow.
 */
#include "JournalGlimm/Ask/AskThinking.h"

#include "JournalGlimm/L10n/L10n.h"

namespace jg {

AskThinking::AskThinking(AppModel& model, QWidget* parent)
    : CompanionWorkingRow(model, look, L10n::string(QStringLiteral("Looking through your entries…")), parent)
{
}

} // namespace jg
