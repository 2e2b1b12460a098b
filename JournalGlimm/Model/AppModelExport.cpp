// Exporting one entry as a Markdown file the user places.
#include "JournalCore/Entries/MarkdownRenderer.h"
#include "JournalCore/Export/JournalExporter.h"
#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"

#include <QFileDialog>
#include <QPointer>
#include <QTimeZone>

namespace jg {

void AppModel::exportEntry(const std::optional<QString>& id)
{
    const std::optional<QString> target = id ? id : m_selectedID;
    const std::optional<Entry> current = target ? entry(*target) : std::nullopt;
    if (!current) {
        return;
    }
    auto* panel = new QFileDialog(m_mainWindow);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    panel->setNameFilter(L10n::string(QStringLiteral("Markdown")) + QStringLiteral(" (*.md)"));
    panel->setDefaultSuffix(QStringLiteral("md"));
    panel->selectFile(JournalExporter::fileBaseName(*current, L10n::localeId(), QTimeZone::systemTimeZone()) +
                      QStringLiteral(".md"));
    panel->setWindowModality(m_mainWindow ? Qt::WindowModal : Qt::ApplicationModal);
    const QPointer<AppModel> self(this);
    const QString entryID = current->id;
    connect(panel, &QFileDialog::fileSelected, this, [self, entryID](const QString& path) {
        // The entry as it is when the user confirms, not as it was asked for.
        if (self) {
            if (const std::optional<Entry> chosen = self->entry(entryID)) {
                self->performExport(*chosen, path);
            }
        }
    });
    panel->open();
}

bool AppModel::performExport(const Entry& entry, const QString& path)
{
    try {
        DurableFile::write(MarkdownRenderer::render(entry, EntryStore::attachmentsFolderName).toUtf8(), path,
                           false);
    } catch (...) {
        reportEntryFailure(entry.id, QStringLiteral("export failed: "),
                           L10n::string(QStringLiteral("The entry could not be exported.")),
                           std::current_exception());
        return false;
    }
    if (m_actionNotice && m_actionNotice->id == entry.id) {
        setActionNotice(std::nullopt);
    }
    return true;
}

} // namespace jg
