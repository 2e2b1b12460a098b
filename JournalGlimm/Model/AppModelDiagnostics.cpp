// The diagnostics controller and what it reads of the model.
#include "JournalCore/Support/KnownSecrets.h"
#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Diagnostics/AppFacts.h"
#include "JournalGlimm/Diagnostics/DiagnosticsController.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Onboarding/PermissionsController.h"

namespace jg {

namespace {

// Keeps the order of rows(), and a kind that occurs twice stays twice, because the result is a
// list of pairs and not a map.
QList<std::pair<QString, QString>> permissionLines(const PermissionsController& permissions)
{
    QList<std::pair<QString, QString>> lines;
    for (const PermissionRow& row : permissions.rows())
        lines.append({PermissionRow::rawValue(row.kind), row.code});
    return lines;
}

} // namespace

// Dereferences m_account at once, so the account controller must exist before this runs. The
// callbacks capture the model itself and read it when called, so they see a library or window that
// changed later, but must not run after the model is gone.
DiagnosticsController* AppModel::makeDiagnostics(QObject* parent)
{
    auto* controller =
        new DiagnosticsController({.libraryURL = [this] { return libraryURL(); },
                                   .mainWindow = [this] { return mainWindow(); },
                                   .secret = [this](SecretKey key) { return secrets().secret(key); },
                                   .facts = [this] { return diagnosticsFacts(); },
                                   .refreshPermissions =
                                       [this] {
                                           permissions().refresh();
                                       }},
                                  *m_account, m_settings, m_clock, parent);
    // With the controller as receiver, Qt drops this connection when either object is destroyed.
    connect(this, &AppModel::libraryURLChanged, controller, &DiagnosticsController::libraryChanged);
    return controller;
}

// Reads the permission rows as they stand and does not refresh them; that is left to the
// refreshPermissions callback. Of the library override only its presence is reported, not its
// value.
AppFacts AppModel::diagnosticsFacts() const
{
    return AppFacts{.entries = entries(),
                    .hotkeyRegistered = hotkeyRegistered(),
                    .libraryOverride = launchOptions().libraryOverride.has_value(),
                    .libraryURL = libraryURL(),
                    .libraryError = libraryError(),
                    .syncState = syncState(),
                    .aiMode = aiMode(),
                    .account = account().state().snapshot(),
                    .permissions = permissionLines(permissions()),
                    .voiceMemosImport = permissions().voiceMemosEnabled()};
}

} // namespace jg
