#include "JournalGlimm/SettingsWindow/ExportPanelAccessory.h"

#include "JournalGlimm/L10n/L10n.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>

namespace jg {

ExportPanelAccessory::ExportPanelAccessory(ExportLayout layout, bool includeAudio, QWidget* parent)
    : QWidget(parent), m_layout(new QComboBox(this)),
      m_audio(new QCheckBox(L10n::string(QStringLiteral("Include audio")), this))
{
    m_layout->addItem(L10n::string(QStringLiteral("One file per entry")),
                      ExportLayouts::rawValue(ExportLayout::perEntry));
    m_layout->addItem(L10n::string(QStringLiteral("One file per month")),
                      ExportLayouts::rawValue(ExportLayout::perMonth));
    m_layout->setCurrentIndex(m_layout->findData(ExportLayouts::rawValue(layout)));
    m_audio->setChecked(includeAudio);

    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(L10n::string(QStringLiteral("Layout")), m_layout);
    form->addRow(QString(), m_audio);
}

ExportLayout ExportPanelAccessory::exportLayout() const
{
    return ExportLayouts::fromRawValue(m_layout->currentData().toString()).value_or(ExportLayout::perEntry);
}

bool ExportPanelAccessory::includesAudio() const
{
    return m_audio->isChecked();
}

} // namespace jg
