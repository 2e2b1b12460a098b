/*
 * Fills a menu with actions whose link handlers hold their own copy of the opener, so they work
 * after the call returns. The export action also follows the model: one closure reads the
 * diagnostics controller and the lock, first directly and then on either one's change signal.
 */
#include "JournalGlimm/Shell/HelpMenu.h"

#include "JournalGlimm/Diagnostics/DiagnosticsController.h"
#include "JournalGlimm/Diagnostics/HelpLinks.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/Model/AppModel.h"

#include <QDesktopServices>
#include <QMenu>
#include <QPointer>

namespace jg {

void HelpMenu::fill(QMenu& menu, AppModel& model, URLOpener open)
{
    // Replaced before the handlers copy it, as calling an empty std::function throws.
    if (!open)
        open = [](const QUrl& url) {
            QDesktopServices::openUrl(url);
        };
    QAction* help = menu.addAction(L10n::string("Journal Glimm Help"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    QObject::connect(help, &QAction::triggered, help, [open] { open(HelpLinks::help()); });
    QAction* contact = menu.addAction(L10n::string("Contact Support…"));
    QObject::connect(contact, &QAction::triggered, contact,
                     [open] { open(HelpLinks::supportMail(std::nullopt)); });

    QAction* exporting = menu.addAction(L10n::string("Export Diagnostics…"));
    DiagnosticsController* diagnostics = &model.diagnostics();
    AppLock* lock = &model.appLock();
    // Either object may be gone when the other's signal runs the closure; a missing one counts as
    // not exporting or not locked.
    QPointer<DiagnosticsController> guardDiagnostics(diagnostics);
    QPointer<AppLock> guardLock(lock);
    const auto refresh = [exporting, guardDiagnostics, guardLock] {
        const bool running = guardDiagnostics && guardDiagnostics->isExporting();
        const bool locked = guardLock && guardLock->isLocked();
        exporting->setEnabled(!running && !locked);
    };
    // The signals report only later changes, so the starting state is set here.
    refresh();
    // With the action as context, the connection ends when it is deleted, and the closure's raw
    // pointer is not used afterwards.
    QObject::connect(diagnostics, &DiagnosticsController::isExportingChanged, exporting, refresh);
    QObject::connect(lock, &AppLock::isLockedChanged, exporting, refresh);
    QObject::connect(exporting, &QAction::triggered, diagnostics, &DiagnosticsController::exportDiagnostics);

    menu.addSeparator();
    QAction* privacy = menu.addAction(L10n::string("Privacy Policy"));
    QObject::connect(privacy, &QAction::triggered, privacy, [open] { open(HelpLinks::privacy()); });
    QAction* terms = menu.addAction(L10n::string("Terms"));
    QObject::connect(terms, &QAction::triggered, terms, [open] { open(HelpLinks::terms()); });
}

} // namespace jg
