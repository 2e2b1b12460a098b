/*
 * Decides from the command line and the stored preferences whether a library-changing self-test
 * may start, and ends the process if it may not. refuseIfNeeded gathers the two folders that count
 * as the user's own and hands them to refusalLine, which returns either a line to print or
 * nothing. Folders are compared only after comparable has brought both sides to one spelling.
 */
#include "JournalGlimm/SelfTest/ScratchLibraryGuard.h"

#include "JournalCore/Files/UserPaths.h"
#include "JournalCore/Support/Log.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/SelfTest/SelfTests.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Settings/PreferencesStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <unistd.h>

namespace jg {

namespace {

// Two spellings of one folder compare equal: links resolved where the folder
// exists, dots and doubled slashes removed where it does not.
QString comparable(const QString& path)
{
    const QString absolute = UserPaths::absolute(path);
    const QString canonical = QFileInfo(absolute).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(absolute) : canonical;
}

} // namespace

std::optional<QString> ScratchLibraryGuard::refusalLine(const QStringList& arguments,
                                                        const QString& defaultLibrary,
                                                        const std::optional<QString>& userLibrary)
{
    const std::optional<QString> flag = SelfTests::firstLibraryChanger(arguments);
    if (!flag) {
        return std::nullopt;
    }
    const qsizetype index = arguments.indexOf(QStringLiteral("--library"));
    const bool scratch = [&] {
        // A missing flag gives -1 and a flag in last place has no value after it; both count as no
        // scratch folder, so the run is refused.
        if (index < 0 || index + 1 >= arguments.size()) {
            return false;
        }
        const QString library = comparable(arguments.at(index + 1));
        // An unset or empty user library is skipped rather than compared as a path, which leaves
        // the default library as the one folder to avoid.
        return library != comparable(defaultLibrary) &&
               !(userLibrary && !userLibrary->isEmpty() && library == comparable(*userLibrary));
    }();
    if (scratch) {
        return std::nullopt;
    }
    return flag->mid(2) + QStringLiteral(": ") + refusal;
}

std::optional<QString> ScratchLibraryGuard::userLibraryPath()
{
    QFile file(PreferencesStore::userFilePath());
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // Malformed JSON, or a root that is not an object, gives an empty object here, so it ends as a
    // missing key does: with no path.
    const QJsonValue value =
        QJsonDocument::fromJson(file.readAll()).object().value(SettingsKeys::libraryPath);
    if (!value.isString()) {
        return std::nullopt;
    }
    return value.toString();
}

void ScratchLibraryGuard::refuseIfNeeded(const QStringList& arguments)
{
    if (const std::optional<QString> line =
            refusalLine(arguments, AppModel::defaultLibraryURL(), userLibraryPath())) {
        // Nothing is open yet: the line goes to standard error only.
        log(*line);
        // Unlike exit(), _exit runs no static destructors or atexit handlers.
        _exit(refusalExitCode);
    }
}

} // namespace jg
