#include "JournalGlimm/SettingsWindow/ExportPanelAccessory.h"

#include "JournalGlimm/L10n/L10n.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>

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

QFileDialog* ExportPanelAccessory::folderPanel(QWidget* window, ExportLayout layout, bool includeAudio)
{
    auto* panel = new QFileDialog(window);
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setWindowModality(Qt::WindowModal);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setFileMode(QFileDialog::Directory);
    panel->setOption(QFileDialog::ShowDirsOnly);
    panel->setLabelText(QFileDialog::Accept, L10n::string(QStringLiteral("Export Here")));
    const QString text =
        L10n::string(QStringLiteral("Choose a folder for the export. Every entry is written as Markdown."));
    panel->setWindowTitle(text);
    auto* message = new QLabel(text);
    message->setWordWrap(true);
    auto* accessory = new ExportPanelAccessory(layout, includeAudio);
    if (auto* grid = qobject_cast<QGridLayout*>(panel->layout())) {
        const int row = grid->rowCount();
        grid->addWidget(message, row, 0, 1, grid->columnCount());
        grid->addWidget(accessory, row + 1, 0, 1, grid->columnCount());
    } else {
        message->setParent(panel);
        accessory->setParent(panel);
    }
    return panel;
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
