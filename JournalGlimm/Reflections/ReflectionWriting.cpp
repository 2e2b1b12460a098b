/*
 * Builds the working row with its fixed look and translated text, and names it for lookup by
 * object name.
 */
#include "JournalGlimm/Reflections/ReflectionWriting.h"

#include "JournalGlimm/L10n/L10n.h"

namespace jg {

ReflectionWriting::ReflectionWriting(AppModel& model, QWidget* parent)
    : CompanionWorkingRow(model, look, L10n::string(QStringLiteral("Reading your week and writing…")), parent)
{
    setObjectName(QStringLiteral("ReflectionWriting"));
}

} // namespace jg
