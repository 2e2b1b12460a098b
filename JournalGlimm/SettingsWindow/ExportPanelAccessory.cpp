/*
 * Two controls edit a shared options object and follow it, and a static factory sets them inside a
 * Qt folder dialog. A user's change goes from the control to the options' setter, whose change
 * signal comes back to refresh(), which sets both controls from the options. The loop ends there,
 * because setting a value that is already held announces nothing. The dialog is returned unshown,
 * so the caller has to connect to it and show it.
 */
#include "JournalGlimm/SettingsWindow/ExportPanelAccessory.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/SettingsWindow/ExportPanelOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

namespace jg {

ExportPanelAccessory::ExportPanelAccessory(std::shared_ptr<ExportPanelOptions> options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)), m_layout(new QComboBox(this)),
      m_audio(new QCheckBox(L10n::string(QStringLiteral("Include audio")), this))
{
    // Each item carries the layout's raw value as its data, so lookups in both directions go by
    // that value and not by the translated text or the position.
    for (const ExportLayout layout : ExportLayouts::allCases) {
        const QString text = layout == ExportLayout::perEntry
                                 ? L10n::string(QStringLiteral("One file per entry"))
                                 : L10n::string(QStringLiteral("One file per month"));
        m_layout->addItem(text, ExportLayouts::rawValue(layout));
    }
    m_layout->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* title = new QLabel(L10n::string(QStringLiteral("Layout")), this);
    title->setBuddy(m_layout);

    // The picker with its title, then the switch, on one line.
    auto* picker = new QHBoxLayout;
    picker->setContentsMargins(0, 0, 0, 0);
    picker->addWidget(title, 0, Qt::AlignVCenter);
    picker->addWidget(m_layout, 0, Qt::AlignVCenter);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(sidePadding, verticalPadding, sidePadding, verticalPadding);
    line->setSpacing(spacing);
    line->addLayout(picker);
    line->addWidget(m_audio, 0, Qt::AlignVCenter);
    line->addStretch(1);

    // Runs before the controls are connected, so filling in the starting choices writes nothing
    // back to the options.
    refresh();
    connect(m_options.get(), &ExportPanelOptions::layoutChanged, this, &ExportPanelAccessory::refresh);
    connect(m_options.get(), &ExportPanelOptions::includeAudioChanged, this, &ExportPanelAccessory::refresh);
    // This also fires when refresh() moves the index; the setter then receives the value the
    // options already hold. Item data that maps to no layout changes nothing.
    connect(m_layout, &QComboBox::currentIndexChanged, this, [this] {
        if (const std::optional<ExportLayout> chosen =
                ExportLayouts::fromRawValue(m_layout->currentData().toString())) {
            m_options->setLayout(*chosen);
        }
    });
    connect(m_audio, &QCheckBox::toggled, m_options.get(), &ExportPanelOptions::setIncludeAudio);
}

void ExportPanelAccessory::refresh()
{
    m_layout->setCurrentIndex(m_layout->findData(ExportLayouts::rawValue(m_options->layout())));
    m_audio->setChecked(m_options->includeAudio());
}

QFileDialog* ExportPanelAccessory::folderPanel(QWidget* window, std::shared_ptr<ExportPanelOptions> options)
{
    auto* panel = new QFileDialog(window);
    // Qt's own dialog is built from widgets and has a layout that the code below can extend; a
    // native panel offers no place for these rows.
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setWindowModality(Qt::WindowModal);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setFileMode(QFileDialog::Directory);
    panel->setOption(QFileDialog::ShowDirsOnly);
    panel->setLabelText(QFileDialog::Accept, L10n::string(QStringLiteral("Export Here")));
    // The title bar holds a name, not the sentence: cut to its width, the
    // sentence would read as nonsense there. The whole of it sits above the
    // options.
    panel->setWindowTitle(L10n::string(QStringLiteral("Export Journal")));
    auto* message = new QLabel(
        L10n::string(QStringLiteral("Choose a folder for the export. Every entry is written as Markdown.")));
    message->setWordWrap(true);
    auto* accessory = new ExportPanelAccessory(std::move(options));
    // The grid belongs to Qt's dialog, so the cast is checked. Rows count from zero: in a grid of
    // 4 rows the message lands in row 4 and the accessory in row 5, both across all columns.
    if (auto* grid = qobject_cast<QGridLayout*>(panel->layout())) {
        const int row = grid->rowCount();
        grid->addWidget(message, row, 0, 1, grid->columnCount());
        grid->addWidget(accessory, row + 1, 0, 1, grid->columnCount());
    } else {
        // Parenting makes the dialog the owner of both widgets, as adding them to the grid does in
        // the other branch.
        message->setParent(panel);
        accessory->setParent(panel);
    }
    return panel;
}

} // namespace jg
