// The diagnostics controller and what it reads of the model.
#include "JournalCore/Support/KnownSecrets.h"
#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Diagnostics/AppFacts.h"
#include "JournalGlimm/Diagnostics/DiagnosticsController.h"
#include "JournalGlimm/Model/AppModel.h"

namespace jg {

DiagnosticsController* AppModel::makeDiagnostics(QObject* parent)
{
    auto* controller =
        new DiagnosticsController({.libraryURL = [this] { return libraryURL(); },
                                   .mainWindow = [this] { return mainWindow(); },
                                   .secret = [this](SecretKey key) { return secrets().secret(key); },
                                   .facts =
                                       [this] {
                                           return diagnosticsFacts();
                                       }},
                                  *m_account, m_settings, m_clock, parent);
    connect(this, &AppModel::libraryURLChanged, controller, &DiagnosticsController::libraryChanged);
    return controller;
}

AppFacts AppModel::diagnosticsFacts() const
{
    return AppFacts{.entries = entries(),
                    .hotkeyRegistered = hotkeyRegistered(),
                    .libraryOverride = launchOptions().libraryOverride.has_value(),
                    .libraryURL = libraryURL(),
                    .libraryError = libraryError(),
                    .syncState = syncState(),
                    .aiMode = aiMode(),
                    .account = account().state().snapshot()};
}

} // namespace jg
