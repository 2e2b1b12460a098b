/*
 * Holds the two choices and sends both setters through one assignment helper that pairs a field
 * with its change signal. The constructor fills the fields directly and so emits nothing.
 */
#include "JournalGlimm/SettingsWindow/ExportPanelOptions.h"

#include "JournalGlimm/Model/ObservedProperty.h"

namespace jg {

ExportPanelOptions::ExportPanelOptions(ExportLayout layout, bool includeAudio, QObject* parent)
    : QObject(parent), m_layout(layout), m_includeAudio(includeAudio)
{
}

void ExportPanelOptions::setLayout(ExportLayout layout)
{
    ObservedProperty::assign(*this, m_layout, layout, &ExportPanelOptions::layoutChanged);
}

void ExportPanelOptions::setIncludeAudio(bool includeAudio)
{
    ObservedProperty::assign(*this, m_includeAudio, includeAudio, &ExportPanelOptions::includeAudioChanged);
}

} // namespace jg
