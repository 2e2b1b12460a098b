#include "JournalGlimm/Shell/UpdatePrompt.h"

#include "JournalCore/Support/Log.h"
#include "JournalGlimm/Foundation/MessageBoxSizing.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Shell/AppRelaunch.h"
#include "Platform/FileManager/FileManager.h"
#include "Platform/Updates/AppImageInstaller.h"
#include "Platform/Updates/UpdateError.h"
#include "Platform/Updates/Updater.h"

#include <QCoreApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>

namespace jg {

UpdatePrompt::UpdatePrompt(Updater& updater, QObject* parent) : QObject(parent)
{
    connect(&updater, &Updater::updateFound, this,
            [this](const UpdateItem& item, const QString& packagePath, bool) { offer(item, packagePath); });
    connect(&updater, &Updater::noUpdateFound, this, [this](bool userInitiated) {
        if (userInitiated) {
            inform(L10n::string(QStringLiteral("You're up to date.")));
        }
    });
    connect(&updater, &Updater::checkFailed, this, [this](const QString&, bool userInitiated) {
        if (userInitiated) {
            inform(L10n::string(QStringLiteral("The update check did not succeed. Try again later.")));
        }
    });
}

UpdatePrompt::~UpdatePrompt()
{
    delete m_dialog;
}

void UpdatePrompt::offer(const UpdateItem& item, const QString& packagePath)
{
    delete m_dialog;
    m_dialog = new QMessageBox(QMessageBox::Information, QString(),
                               L10n::format(QStringLiteral("Journal Glimm %@ is available."), item.version));
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    const bool appImage = !qEnvironmentVariable("APPIMAGE").isEmpty();
    QPushButton* act = m_dialog->addButton(
        L10n::string(appImage ? QStringLiteral("Install and Relaunch") : QStringLiteral("Show Package")),
        QMessageBox::AcceptRole);
    m_dialog->addButton(L10n::string(QStringLiteral("Later")), QMessageBox::RejectRole);
    MessageBoxSizing::fitTexts(*m_dialog);
    connect(act, &QPushButton::clicked, this, [this, appImage, packagePath] {
        if (appImage) {
            install(packagePath);
        } else {
            FileManager::showItems({packagePath});
        }
    });
    m_dialog->open();
}

void UpdatePrompt::inform(const QString& text)
{
    delete m_dialog;
    m_dialog = new QMessageBox(QMessageBox::Information, QString(), text, QMessageBox::Ok);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    MessageBoxSizing::fitTexts(*m_dialog);
    m_dialog->open();
}

void UpdatePrompt::install(const QString& packagePath)
{
    try {
        AppImageInstaller::install(packagePath, qEnvironmentVariable("APPIMAGE"));
    } catch (const UpdateError& error) {
        log(QStringLiteral("updates: install failed: ") + error.reason());
        inform(
            L10n::string(QStringLiteral("The update could not be installed. This version stays in place.")));
        return;
    }
    QFile::remove(packagePath);
    log(QStringLiteral("updates: installed, relaunching"));
    AppRelaunch::relaunch(QCoreApplication::arguments());
}

} // namespace jg
