/*
 * Keeps the rolling log pointed at the open library with the current values to mask, and packs
 * that log, a summary and the settings into a zip for support. An export runs from
 * exportDiagnostics through exportAndReveal to exportTo, which collects the facts on the calling
 * thread and leaves disk sizing and buildArchive to workers; the result comes back as an Outcome
 * and ends in an alert. start() has to come first: until then the host's functions are not called
 * and exportTo gives back an error. The coroutines can outlive the controller, so they hold a
 * QPointer and check it after a suspension before using members.
 */
#include "JournalGlimm/Diagnostics/DiagnosticsController.h"

#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Files/LockedScratchFolder.h"
#include "JournalCore/Files/ZipWriter.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/KnownSecrets.h"
#include "JournalCore/Support/Log.h"
#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Account/AccountTokenStore.h"
#include "JournalGlimm/Diagnostics/AppFacts.h"
#include "JournalGlimm/Diagnostics/DiagnosticsText.h"
#include "JournalGlimm/Diagnostics/HelpLinks.h"
#include "JournalGlimm/Foundation/ModelClock.h"
#include "JournalGlimm/Foundation/RollingLog.h"
#include "JournalGlimm/L10n/HumanError.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Settings/PreferencesStore.h"
#include "Platform/FileManager/FileManager.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <QApplication>
#include <QCoroFuture>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QtConcurrent>
#include <unistd.h>

namespace jg {

namespace {

// Atomic because it is set by the caller of setArchiveFaultForTesting but read on the worker
// thread that builds the archive.
std::atomic<bool> archiveFault{false};

// The account token store and the provider keys of the secret store.
constexpr SecretKey providerKeys[] = {SecretKey::elevenLabsAPIKey, SecretKey::deepSeekAPIKey,
                                      SecretKey::s3AccessKey, SecretKey::s3SecretKey};

void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    // A write that takes fewer bytes than given counts as a failure, like a file that cannot be
    // opened.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size())
        throw JournalError::storage(file.errorString());
}

// Writes the zip of `names` (files of `staging`, at the archive's top level)
// to `path`. Throws DiagnosticsError::zipFailed with libarchive's message.
void writeZip(const QString& staging, const QStringList& names, const QString& path)
{
    // Only the zip writer's own failures are translated here. A member that cannot be read leaves
    // as a JournalError, so describe() gives it another sentence.
    try {
        ZipWriter zip(path);
        for (const QString& name : names) {
            QFile member(staging + u'/' + name);
            if (!member.open(QIODevice::ReadOnly))
                throw JournalError::storage(member.errorString());
            // Each member is read into memory whole and stamped with the present time in seconds,
            // not with the file's own modification time.
            zip.addFile(name, member.readAll(), QDateTime::currentSecsSinceEpoch());
        }
        // The exchange reads and clears the flag in one step, so one request fails one archive.
        // Thrown with the members already added, it takes the same way out as a real writer
        // failure, cleanup in buildArchive included.
        if (archiveFault.exchange(false))
            throw ZipWriter::Failure(QStringLiteral("forced failure"));
        zip.close();
    } catch (const ZipWriter::Failure& failure) {
        throw DiagnosticsError::zipFailed(failure.message());
    }
}

void flushFile(const QString& path)
{
    // A fresh read-only descriptor is enough, since fsync works on the file and not on the writes
    // of one descriptor. This must happen before the rename, or a crash could leave the final name
    // on a file whose data never reached the disk.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        // Saved first, because close() may overwrite errno.
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        throw JournalError::storage(QString::fromLocal8Bit(strerror(error)));
    }
    ::close(fd);
}

// Stages the documents and the log copies in the private scratch folder,
// writes the zip beside the destination under a temporary name and renames
// it over the destination only once it is complete, so a failure leaves an
// earlier file there as it was.
QStringList buildArchive(const QString& info, const QByteArray& settings, const QString& destination)
{
    // Locked while in use, so that the launch's sweep of the scratch folder
    // leaves it alone; one that cannot be removed now goes at the next launch.
    LockedScratchFolder stagingFolder =
        LockedScratchFolder::create(QLatin1String("JournalGlimm-diagnostics-"));
    const QString staging = stagingFolder.path();
    // rename() works only within one file system, so the zip is written beside its destination and
    // not in the scratch folder, which may be on another one.
    const QString temporary = DurableFile::temporaryURL(destination);
    try {
        // Flushing comes before copying; the other way round, lines still pending would be missing
        // from the copies.
        RollingLog::shared().flush();
        QStringList names = RollingLog::shared().copyFiles(staging);
        writeFile(staging + QStringLiteral("/info.txt"), info.toUtf8());
        writeFile(staging + QStringLiteral("/settings.json"), settings);
        names << QStringLiteral("info.txt") << QStringLiteral("settings.json");
        // One sort settles both the order of the members in the zip and the ascending order
        // promised for Outcome::names.
        names.sort();
        writeZip(staging, names, temporary);
        flushFile(temporary);
        if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(destination).constData()) !=
            0)
            throw JournalError::storage(QString::fromLocal8Bit(strerror(errno)));
        // Flushing the file does not cover its name; the rename itself is only sure to survive a
        // crash once the folder is flushed too.
        DurableFile::flushFolder(QFileInfo(destination).absolutePath());
        stagingFolder.remove();
        return names;
    } catch (...) {
        // Removing a temporary file that was never created just returns false, so this serves a
        // failure at any step. The bare throw below keeps the exception's type, which describe()
        // depends on.
        QFile::remove(temporary);
        stagingFolder.remove();
        throw;
    }
}

} // namespace

// The base class is initialized first and copies `detail` while it is still whole; only then is it
// moved into the member.
DiagnosticsError::DiagnosticsError(Kind kind, QString detail)
    : std::runtime_error(detail.toStdString()), m_kind(kind), m_detail(std::move(detail))
{
}

DiagnosticsError DiagnosticsError::zipFailed(const QString& message)
{
    return DiagnosticsError(Kind::zipFailed, message);
}

DiagnosticsError DiagnosticsError::noLibrary()
{
    return DiagnosticsError(Kind::noLibrary, QString());
}

QString DiagnosticsError::description() const
{
    // Without a default case the compiler can warn when a new Kind has no sentence. noLibrary
    // breaks out to the return below, so the function has a result on every path.
    switch (m_kind) {
    case Kind::zipFailed:
        return L10n::format("The zip could not be made (%@).", m_detail);
    case Kind::noLibrary:
        break;
    }
    return L10n::string("The journal folder is not available.");
}

void DiagnosticsController::setArchiveFaultForTesting(bool fail)
{
    archiveFault = fail;
}

// The account controller and the settings are held by reference, so both must outlive this object;
// the clock is shared.
DiagnosticsController::DiagnosticsController(Host host, const AccountController& account,
                                             const AppSettings& settings, std::shared_ptr<ModelClock> clock,
                                             QObject* parent)
    : QObject(parent), m_host(std::move(host)), m_account(account), m_settings(settings),
      m_clock(std::move(clock))
{
}

void DiagnosticsController::start()
{
    const bool first = !m_started;
    // Set before knownSecrets() is called, which gives an empty list until then.
    m_started = true;
    updateLogFolder();
    const QStringList secrets = knownSecrets();
    RollingLog::shared().setSecrets(secrets);
    KnownSecrets::publish(QStringLiteral("diagnostics"), secrets);
    // A repeated call stops here: a second connection would run the activation handler twice, and
    // the launch hooks would fire again.
    if (!first)
        return;
    if (qGuiApp != nullptr) {
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive)
                return;
            // The values are read afresh at each activation, since keys or the account may have
            // changed after start().
            const QStringList values = knownSecrets();
            RollingLog::shared().setSecrets(values);
            KnownSecrets::publish(QStringLiteral("diagnostics"), values);
        });
    }
    readLaunchHooks();
}

void DiagnosticsController::libraryChanged()
{
    if (m_started)
        updateLogFolder();
}

void DiagnosticsController::updateLogFolder()
{
    const std::optional<QString> library = m_host.libraryURL();
    // The outer optional says whether a library was ever looked at, the inner one whether one is
    // open. The first call therefore goes on even with no library and clears the folder, while a
    // second call with none stops here.
    if (m_observedLibrary && *m_observedLibrary == library)
        return;
    m_observedLibrary = library;
    RollingLog::shared().setFolder(library ? std::optional<QString>(*library + QStringLiteral("/.cache/log"))
                                           : std::nullopt);
}

QStringList DiagnosticsController::knownSecrets() const
{
    QStringList values;
    if (!m_started)
        return values;
    const auto add = [&values](const std::optional<QString>& value) {
        // An empty value is left out, as an empty search text would match everywhere when masking.
        if (value && !value->isEmpty())
            values << *value;
    };
    if (m_account.tokenStore())
        add(m_account.tokenStore()->secret(SecretKey::sessionToken));
    for (const SecretKey key : providerKeys)
        add(m_host.secret(key));
    // While someone is signed in, the account's email is masked like a key.
    if (const auto snapshot = m_account.state().snapshot())
        add(snapshot->account.email);
    return values;
}

void DiagnosticsController::setExporting(bool value)
{
    if (value == m_isExporting)
        return;
    m_isExporting = value;
    emit isExportingChanged();
}

// The destination is taken by value: a reference could dangle once the coroutine has suspended.
QCoro::Task<DiagnosticsController::Outcome> DiagnosticsController::exportTo(QString destination)
{
    if (!m_started)
        co_return Outcome{{}, std::make_exception_ptr(DiagnosticsError::noLibrary())};
    // Set before the first suspension, so that exportDiagnostics turns away a second request while
    // the workers run.
    setExporting(true);
    QPointer<DiagnosticsController> self(this);
    // One list serves the live log, the summary and the settings, so all three mask the same
    // values.
    const QStringList secrets = knownSecrets();
    RollingLog::shared().setSecrets(secrets);
    KnownSecrets::publish(QStringLiteral("diagnostics"), secrets);
    // Read here and captured by value, so that the worker never touches the controller.
    const std::optional<QString> library = m_host.libraryURL();
    // Futures go into variables before co_await: a temporary lambda inside a
    // co_await expression is destroyed twice by this compiler.
    QFuture<qint64> sizing =
        QtConcurrent::run([library] { return library ? DiagnosticsText::diskSize(*library) : qint64(0); });
    const qint64 diskBytes = co_await sizing;
    // With the controller gone there is no flag left to reset and no host to ask, so the export
    // ends with an error before anything is written.
    if (!self)
        co_return Outcome{{}, std::make_exception_ptr(DiagnosticsError::noLibrary())};
    const QString home = QDir::homePath();
    if (m_host.refreshPermissions)
        m_host.refreshPermissions();
    // Both texts are finished on this thread; the worker receives only plain data.
    const QString info = DiagnosticsText::infoText(m_host.facts(), m_settings, secrets,
                                                   SystemFacts::current(), m_clock->now(), diskBytes, home);
    const QByteArray settings = DiagnosticsText::settingsJSON(*PreferencesStore::standard(), secrets, home);
    QFuture<Outcome> building = QtConcurrent::run([info, settings, destination] {
        Outcome result;
        try {
            result.names = buildArchive(info, settings, destination);
        } catch (...) {
            // Kept as an exception_ptr, the error crosses back from the worker with its type
            // intact.
            result.error = std::current_exception();
        }
        return result;
    });
    Outcome outcome = co_await building;
    // The archive may be complete even if the controller has gone; only the flag needs it, and the
    // outcome is returned either way.
    if (self)
        setExporting(false);
    co_return outcome;
}

QString DiagnosticsController::describe(const std::exception_ptr& error)
{
    // Rethrowing is the way to learn the type behind an exception_ptr. The pointer must not be
    // null, which is why exportAndReveal tests it first.
    try {
        std::rethrow_exception(error);
    } catch (const DiagnosticsError& diagnostics) {
        return diagnostics.description();
    } catch (...) {
        return HumanError::describe(std::current_exception());
    }
}

QString DiagnosticsController::defaultFileName(const QDate& date)
{
    return QStringLiteral("Journal Glimm diagnostics ") + date.toString(QStringLiteral("yyyy-MM-dd")) +
           QStringLiteral(".zip");
}

QString DiagnosticsController::desktopFolder()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // Qt may name a desktop folder that does not exist, so its presence is checked before it is
    // offered.
    if (!desktop.isEmpty() && QFileInfo(desktop).isDir())
        return desktop;
    return QDir::homePath();
}

QString DiagnosticsController::folderDescription(const QString& folder)
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    QString path = QDir::cleanPath(folder);
    // Where the desktop folder is set to the home folder itself, the last test lets it be named
    // "~" instead.
    if (!desktop.isEmpty() && QDir::cleanPath(desktop) == path &&
        QDir::cleanPath(desktop) != QDir::homePath())
        return L10n::string("your Desktop");
    const QString home = QDir::cleanPath(QDir::homePath());
    if (path == home)
        return QStringLiteral("~");
    // The added slash keeps a sibling out: with home "/home/me", "/home/me2" stays as it is, while
    // "/home/me/Docs" becomes "~/Docs".
    if (home != QStringLiteral("/") && path.startsWith(home + u'/'))
        return u'~' + path.mid(home.size());
    return path;
}

int DiagnosticsController::alert(const QString& message, const QString& informative,
                                 const QStringList& buttons)
{
    if (m_alert)
        return m_alert(message, informative, buttons);
    QWidget* window = m_started ? m_host.mainWindow() : nullptr;
    // The number of buttons picks the icon: a lone OK reports a failure, a choice of two reports a
    // saved archive.
    QMessageBox box(buttons.size() > 1 ? QMessageBox::Information : QMessageBox::Warning, QString(), message,
                    QMessageBox::NoButton, window);
    box.setInformativeText(informative);
    box.setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    QList<QAbstractButton*> added;
    // The list is still empty for the first title, so that button alone gets the accept role.
    for (const QString& title : buttons)
        added << box.addButton(title, added.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
    if (window) {
        window->raise();
        window->activateWindow();
    }
    box.exec();
    // Gives the position in `buttons`, however the platform arranges them on screen, or -1 when
    // the clicked button is not among them.
    return int(added.indexOf(box.clickedButton()));
}

void DiagnosticsController::exportDiagnostics()
{
    if (!m_started || m_isExporting)
        return;
    const QString suggested = desktopFolder() + u'/' + defaultFileName(m_clock->now().toLocalTime().date());
    std::optional<QString> chosen;
    if (m_chooseSave) {
        chosen = m_chooseSave(suggested);
    } else {
        QWidget* window = m_host.mainWindow();
        QFileDialog dialog(window, L10n::string("Export Diagnostics"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setLabelText(QFileDialog::Accept, L10n::string("Export"));
        dialog.setNameFilter(QStringLiteral("Zip (*.zip)"));
        dialog.setDefaultSuffix(QStringLiteral("zip"));
        dialog.setDirectory(desktopFolder());
        dialog.selectFile(defaultFileName(m_clock->now().toLocalTime().date()));
        dialog.setToolTip(L10n::string("A zip with the app's log and settings for support. It never includes "
                                       "your entries, audio, photos, keys or email."));
        dialog.setWindowModality(window && window->isVisible() ? Qt::WindowModal : Qt::ApplicationModal);
        if (window) {
            window->raise();
            window->activateWindow();
        }
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().constFirst();
    }
    // Tested again because the dialog runs its own event loop, during which another export may
    // have started.
    if (!chosen || chosen->isEmpty() || m_isExporting)
        return;
    // The returned task can be dropped: a QCoro task starts at once and runs on without its
    // handle.
    exportAndReveal(*chosen);
}

QCoro::Task<> DiagnosticsController::exportAndReveal(QString destination)
{
    QPointer<DiagnosticsController> self(this);
    const Outcome outcome = co_await exportTo(destination);
    if (!self)
        co_return;
    if (outcome.error) {
        const QString description = describe(outcome.error);
        log(QStringLiteral("diagnostics: export failed: ") + description);
        alert(L10n::string("Diagnostics could not be saved"), description, {L10n::string("OK")});
        co_return;
    }
    log(QStringLiteral("diagnostics: exported ") + outcome.names.join(QStringLiteral(", ")) +
        QStringLiteral(" to ") + destination);
    if (!m_alert)
        FileManager::showItems({destination});
    co_await m_clock->sleep(0.8);
    if (self)
        offerEmail(destination);
}

void DiagnosticsController::offerEmail(const QString& archive)
{
    const QFileInfo file(archive);
    const QString folder = folderDescription(file.absolutePath());
    const QString text =
        L10n::format("“%@” is in %@. It has the app's log and settings, never your entries, audio, "
                     "keys or email. To send it, email support and attach the file from %@.",
                     file.fileName(), folder, folder);
    const int chosen =
        alert(L10n::string("Diagnostics saved"), text, {L10n::string("Email Support"), L10n::string("Done")});
    // 0 is "Email Support"; both "Done" (1) and no known button (-1) end here.
    if (chosen != 0)
        return;
    const QUrl link = HelpLinks::supportMail(archive);
    if (m_openURL)
        m_openURL(link);
    else
        QDesktopServices::openUrl(link);
}

QMenu* DiagnosticsController::helpMenu()
{
    const QString title = L10n::string("Export Diagnostics…");
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* widget : windows) {
        auto* window = qobject_cast<QMainWindow*>(widget);
        // menuWidget() is asked because menuBar() would create an empty bar in a window that has
        // none.
        if (window == nullptr || window->menuWidget() == nullptr)
            continue;
        auto* bar = qobject_cast<QMenuBar*>(window->menuWidget());
        if (bar == nullptr)
            continue;
        const auto items = bar->actions();
        for (QAction* item : items) {
            QMenu* menu = item->menu();
            if (menu == nullptr)
                continue;
            const auto entries = menu->actions();
            for (QAction* entry : entries) {
                // The item is found by its exact translated text, so different wording or an added
                // "&" mnemonic in the menu would make the search fail.
                if (entry->text() == title)
                    return menu;
            }
        }
    }
    return nullptr;
}

void DiagnosticsController::popUpHelpMenu()
{
    QMenu* menu = helpMenu();
    if (menu == nullptr) {
        log(QStringLiteral("diagnostics: help menu not found"));
        return;
    }
    QWidget* window = m_started ? m_host.mainWindow() : nullptr;
    if (window != nullptr)
        menu->popup(window->mapToGlobal(QPoint(24, 24)));
    else
        menu->popup(QPoint(24, 400));
}

namespace {

// A free coroutine, so that nothing it holds lives in a temporary lambda.
QCoro::Task<> afterLaunchDelay(QPointer<DiagnosticsController> controller, std::shared_ptr<ModelClock> clock,
                               void (DiagnosticsController::*action)())
{
    // The clock is held by this coroutine itself, so the wait does not depend on the controller,
    // which may be deleted meanwhile.
    co_await clock->sleep(2.5);
    if (controller)
        (controller.data()->*action)();
}

} // namespace

void DiagnosticsController::readLaunchHooks()
{
    const auto acts = [](const char* name) {
        // Only the exact value "1" switches a hook on; an unset variable or "true" does nothing.
        return qEnvironmentVariable(name) == QLatin1String("1");
    };
    if (acts("GL_OPEN_EXPORT_DIAGNOSTICS"))
        afterLaunchDelay(this, m_clock, &DiagnosticsController::exportDiagnostics);
    if (acts("GL_SHOW_HELP_MENU"))
        afterLaunchDelay(this, m_clock, &DiagnosticsController::popUpHelpMenu);
}

} // namespace jg
