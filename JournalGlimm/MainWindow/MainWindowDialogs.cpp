#include "JournalGlimm/MainWindow/MainWindowDialogs.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Model/ResultTexts.h"
#include "JournalGlimm/Settings/DialogFolders.h"
#include "JournalGlimm/SettingsWindow/ExportPanelAccessory.h"
#include "Platform/FileManager/FileManager.h"

#include <memory>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <utility>

namespace jg {

void MainWindowDialogs::chooseLibraryFolder(const std::optional<QString>& startIn,
                                            std::function<void(const QString& folder)> chosen)
{
    auto* dialog = new QFileDialog(
        m_model.mainWindow(), L10n::string(QStringLiteral("Choose where Journal Glimm keeps your entries.")));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setLabelText(QFileDialog::Accept, L10n::string(QStringLiteral("Use Folder")));
    dialog->setDirectory(startIn.value_or(QDir::homePath()));
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [chosen](const QString& folder) {
        if (!folder.isEmpty()) {
            chosen(folder);
        }
    });
    dialog->open();
}

void MainWindowDialogs::chooseExportFolder(std::shared_ptr<ExportPanelOptions> options,
                                           const std::optional<QString>& startIn,
                                           std::function<void(const QString& folder)> chosen,
                                           std::function<void()> ended)
{
    QFileDialog* panel = ExportPanelAccessory::folderPanel(m_model.mainWindow(), std::move(options));
    DialogFolders::follow(*panel, DialogFolders::Chooser::journalExport);
    if (startIn) {
        panel->setDirectory(*startIn);
    }
    QObject::connect(panel, &QFileDialog::fileSelected, panel, [chosen](const QString& folder) {
        if (!folder.isEmpty()) {
            chosen(folder);
        }
    });
    // fileSelected comes before finished, so a chosen folder is handed on
    // before the caller hears that the panel ended. A panel destroyed
    // unanswered (its window closed) has ended too.
    if (ended) {
        auto once = std::make_shared<std::function<void()>>(std::move(ended));
        const auto endOnce = [once] {
            if (*once) {
                std::exchange(*once, {})();
            }
        };
        QObject::connect(panel, &QDialog::finished, panel, endOnce);
        QObject::connect(panel, &QObject::destroyed, endOnce);
    }
    panel->open();
}

void MainWindowDialogs::chooseMarkdownFile(const QString& suggestedName,
                                           std::function<void(const QString& path)> chosen)
{
    QWidget* window = m_model.mainWindow();
    auto* panel = new QFileDialog(window);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    panel->setNameFilter(L10n::string(QStringLiteral("Markdown")) + QStringLiteral(" (*.md)"));
    panel->setDefaultSuffix(QStringLiteral("md"));
    DialogFolders::follow(*panel, DialogFolders::Chooser::entryExport);
    panel->selectFile(suggestedName);
    panel->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    QObject::connect(panel, &QFileDialog::fileSelected, panel, std::move(chosen));
    panel->open();
}

void MainWindowDialogs::showExportFinished(qint64 entries, const QString& folder)
{
    auto* alert = new QMessageBox(m_model.mainWindow());
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setIcon(QMessageBox::NoIcon);
    alert->setText(ResultTexts::exportFinishedText(entries, folder));
    QPushButton* show =
        alert->addButton(L10n::string(QStringLiteral("Show in Finder")), QMessageBox::AcceptRole);
    alert->addButton(L10n::string(QStringLiteral("OK")), QMessageBox::RejectRole);
    alert->setDefaultButton(show);
    QObject::connect(alert, &QMessageBox::buttonClicked, alert, [show, folder](QAbstractButton* clicked) {
        if (clicked == show) {
            FileManager::showItems({folder});
        }
    });
    alert->setWindowModality(Qt::WindowModal);
    alert->open();
}

void MainWindowDialogs::showExportFailed(const QString& message)
{
    auto* warning =
        new QMessageBox(QMessageBox::Warning, QString(), message, QMessageBox::Ok, m_model.mainWindow());
    warning->setAttribute(Qt::WA_DeleteOnClose);
    warning->setWindowModality(Qt::WindowModal);
    warning->open();
}

void MainWindowDialogs::showNoSoundSettings()
{
    auto* note = new QMessageBox(QMessageBox::Information, QString(),
                                 L10n::string(QStringLiteral("No sound settings app was found.")),
                                 QMessageBox::Ok, m_model.mainWindow());
    note->setInformativeText(
        L10n::string(QStringLiteral("Choose the microphone in your desktop's sound settings, or install "
                                    "pavucontrol to open them from here.")));
    note->setAttribute(Qt::WA_DeleteOnClose);
    note->setWindowModality(Qt::WindowModal);
    note->open();
}

void MainWindowDialogs::showNoFileManager(const QString& folder)
{
    showCopyableNote(m_model.mainWindow(),
                     L10n::format(QStringLiteral("No file manager is installed; the folder is %@."), folder),
                     L10n::string(QStringLiteral("Copy Path")), folder);
}

void MainWindowDialogs::showNoWebBrowser(const QUrl& page, QWidget* window)
{
    const QString address = page.toString();
    showCopyableNote(window != nullptr ? window : m_model.mainWindow(),
                     L10n::format(QStringLiteral("No web browser is installed; the address is %@."), address),
                     L10n::string(QStringLiteral("Copy Address")), address);
}

void MainWindowDialogs::showCopyableNote(QWidget* window, const QString& text, const QString& copyTitle,
                                         const QString& copied)
{
    auto* note = new QMessageBox(window);
    note->setAttribute(Qt::WA_DeleteOnClose);
    note->setIcon(QMessageBox::Information);
    note->setText(text);
    note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPushButton* copy = note->addButton(copyTitle, QMessageBox::ActionRole);
    QPushButton* done = note->addButton(L10n::string(QStringLiteral("OK")), QMessageBox::AcceptRole);
    note->setDefaultButton(done);
    note->setEscapeButton(done);
    QObject::connect(note, &QMessageBox::buttonClicked, note, [copy, copied](QAbstractButton* clicked) {
        if (clicked == copy) {
            QGuiApplication::clipboard()->setText(copied);
        }
    });
    note->setWindowModality(Qt::WindowModal);
    note->open();
}

void MainWindowDialogs::confirmDiscardRecording(bool onMainWindow, std::function<void()> discard)
{
    auto* alert = new QMessageBox(onMainWindow ? m_model.mainWindow() : nullptr);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setIcon(QMessageBox::Warning);
    alert->setText(L10n::string(QStringLiteral("Discard this recording?")));
    alert->setInformativeText(L10n::string(QStringLiteral("Nothing is saved.")));
    QPushButton* confirm =
        alert->addButton(L10n::string(QStringLiteral("Discard")), QMessageBox::DestructiveRole);
    QPushButton* cancel = alert->addButton(L10n::string(QStringLiteral("Cancel")), QMessageBox::RejectRole);
    alert->setEscapeButton(cancel);
    QObject::connect(alert, &QMessageBox::buttonClicked, alert, [confirm, discard](QAbstractButton* clicked) {
        if (clicked == confirm) {
            discard();
        }
    });
    if (onMainWindow) {
        alert->open();
        return;
    }
    // Nothing of the application is in view: the question comes to the front
    // on its own and holds every window until it is answered.
    alert->setWindowModality(Qt::ApplicationModal);
    alert->show();
    alert->raise();
    alert->activateWindow();
}

} // namespace jg
