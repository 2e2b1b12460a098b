/*
 * Gathers facts about the machine and the application and writes them as a plain "label: value"
 * report, writes the preferences as JSON, and measures a folder's disk use. SystemFacts::current()
 * asks the system once and returns plain values. infoText() takes those facts, the time and the
 * disk size as arguments instead of reading them itself, so fixed arguments make its report
 * repeatable. It collects lines in order and redacts the joined text as its last step, while
 * settingsJSON() sanitises the preferences before turning them into JSON.
 */
#include "JournalGlimm/Diagnostics/DiagnosticsText.h"

#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Entries/ISO8601.h"
#include "JournalCore/Support/Redaction.h"
#include "JournalCore/Sync/SyncProvider.h"
#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Diagnostics/AppFacts.h"
#include "JournalGlimm/Diagnostics/HelpLinks.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Onboarding/PermissionsController.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Settings/PreferenceEnums.h"
#include "JournalGlimm/Settings/PreferencesStore.h"
#include "JournalServices/Http/AIMode.h"

#include <map>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSysInfo>
#include <sys/stat.h>
#include <unistd.h>

namespace jg {

QString SystemFacts::system() const
{
    return productName + QStringLiteral(" (kernel ") + kernelRelease + u')';
}

// A fact that cannot be read does not stop the others: the machine model falls back to "unknown",
// the architecture to "?" and the memory to 0.
SystemFacts SystemFacts::current()
{
    SystemFacts facts;
    facts.productName = QSysInfo::prettyProductName();
    facts.kernelRelease = QSysInfo::kernelVersion();
    QFile product(QStringLiteral("/sys/class/dmi/id/product_name"));
    // The file's text is trimmed because a trailing line feed would break the one-line "Machine"
    // row. A file that cannot be opened and one that holds only blanks both leave the string empty
    // and end up as "unknown".
    if (product.open(QIODevice::ReadOnly))
        facts.machineModel = QString::fromUtf8(product.readAll()).trimmed();
    if (facts.machineModel.isEmpty())
        facts.machineModel = QStringLiteral("unknown");
    facts.architecture = QSysInfo::currentCpuArchitecture();
    if (facts.architecture.isEmpty())
        facts.architecture = QStringLiteral("?");
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf() returns -1 for a value it cannot tell, so both must be positive before they are
    // multiplied. The cast comes first so that the product is worked out in 64 bits: 4,194,304
    // pages of 4,096 bytes give 17,179,869,184.
    facts.memoryBytes = pages > 0 && pageSize > 0 ? qint64(pages) * pageSize : 0;
    facts.localeName = QLocale::system().name();
    facts.preferredLanguages = QLocale::system().uiLanguages();
    // The variable holds the full path of the desktop file the application was launched from. Only
    // the part after the last slash is kept, so "/usr/share/applications/a.desktop" becomes
    // "a.desktop".
    const QString desktopFile = qEnvironmentVariable("GIO_LAUNCHED_DESKTOP_FILE");
    facts.bundle =
        desktopFile.isEmpty() ? QStringLiteral("none (development build)") : desktopFile.section(u'/', -1);
    facts.notificationsPresent = PermissionsController::notificationsSupported();
    return facts;
}

namespace {

// Groups the entries by the text `key` gives them and lists each group with its size. Two entries
// with key "voice" and one with "text" give "text 1, voice 2"; an empty list gives "none". The
// sorting keeps the result independent of the order of the entries.
QString countList(const QList<const Entry*>& entries, const std::function<QString(const Entry&)>& key)
{
    std::map<QString, int> groups;
    for (const Entry* entry : entries)
        ++groups[key(*entry)];
    QStringList texts;
    for (const auto& [name, count] : groups)
        texts << name + u' ' + QString::number(count);
    texts.sort();
    return texts.isEmpty() ? QStringLiteral("none") : texts.join(QStringLiteral(", "));
}

QString onOff(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

// The two working modes have fixed names. Without a mode the text also carries the reason in
// brackets, and a mode that gives no block is reported as signed out.
QString aiModeText(const AIMode& mode)
{
    switch (mode.kind()) {
    case AIMode::Kind::managed:
        return QStringLiteral("managed");
    case AIMode::Kind::ownKeys:
        return QStringLiteral("own keys");
    case AIMode::Kind::none:
        break;
    }
    return QStringLiteral("none (") + PlanBlocks::rawValue(mode.block().value_or(PlanBlock::signedOut)) +
           u')';
}

} // namespace

QString DiagnosticsText::infoText(const AppFacts& app, const AppSettings& settings,
                                  const QStringList& secrets, const SystemFacts& facts, const QDateTime& now,
                                  qint64 diskBytes, const QString& homePath)
{
    // `value` and `section` both append to this list, and the redaction at the end works on the
    // whole of it. A row added in another way, after that step, would leave unredacted.
    QStringList lines{QStringLiteral("Journal Glimm diagnostics")};
    const auto value = [&lines](const QString& label, const QString& text) {
        lines << label + QStringLiteral(": ") + text;
    };
    const auto section = [&lines](const QString& name) {
        lines << QString() << u'[' + name + u']';
    };

    // Deleted entries are left out of all the library counts below. The list holds pointers into
    // app.entries, so it must not outlive this call.
    QList<const Entry*> live;
    for (const Entry& entry : app.entries) {
        if (!entry.deleted)
            live << &entry;
    }

    value(QStringLiteral("Generated"), ISO8601::string(now));
    section(QStringLiteral("App"));
    value(QStringLiteral("Version"),
          AccountController::appVersion() + QStringLiteral(" (build ") + HelpLinks::build() + u')');
    value(QStringLiteral("Bundle"), facts.bundle);
    value(QStringLiteral("Signed for notifications"),
          facts.notificationsPresent ? QStringLiteral("yes") : QStringLiteral("no (ad-hoc)"));
    value(QStringLiteral("System"), facts.system());
    // The shift by 30 divides by 1,073,741,824 and drops the remainder: 17,179,869,184 bytes show
    // as 16, and 16,000,000,000 as 14.
    value(QStringLiteral("Machine"), facts.machineModel + QStringLiteral(" (") + facts.architecture +
                                         QStringLiteral(", ") + QString::number(facts.memoryBytes >> 30) +
                                         QStringLiteral(" GB)"));
    value(QStringLiteral("Locale"), facts.localeName);
    // mid() stops at the end of the list, so fewer than three languages are shown as they are.
    value(QStringLiteral("Preferred languages"),
          facts.preferredLanguages.mid(0, 3).join(QStringLiteral(", ")));
    value(QStringLiteral("App language"), AppLanguages::rawValue(settings.appLanguage()));
    value(QStringLiteral("Transcription language"), LanguagePreferences::rawValue(settings.language()));
    // An override wins over the stored style, so the row names the style in force.
    value(QStringLiteral("Style"), AppStyles::rawValue(settings.styleOverride().value_or(settings.style())));
    value(QStringLiteral("Appearance"), AppearancePreferences::rawValue(settings.appearance()));
    value(QStringLiteral("Menu bar"), onOff(settings.menuBarEnabled()));
    // The setting is looked at first: a switched-off shortcut reads "off" whatever its
    // registration says. "on (unavailable)" means that it is wanted but not registered.
    value(QStringLiteral("Global shortcut"), !settings.hotkeyEnabled() ? QStringLiteral("off")
                                             : app.hotkeyRegistered    ? QStringLiteral("on")
                                                                       : QStringLiteral("on (unavailable)"));
    value(QStringLiteral("Lock"), onOff(settings.lockEnabled()));
    // Voice Memos import is not offered on this system.
    value(QStringLiteral("Voice Memos import"), onOff(false));

    section(QStringLiteral("Library"));
    // The launch override comes before the settings. Only the kind of location is written, not the
    // path, and "default" needs both the path and the bookmark to be unset.
    value(QStringLiteral("Location"), app.libraryOverride ? QStringLiteral("launch override (--library)")
                                      : !settings.libraryPath() && !settings.libraryBookmark()
                                          ? QStringLiteral("default")
                                          : QStringLiteral("custom"));
    // Without a library URL the answer is "no", even if an error is set as well; the error only
    // matters once there is a URL.
    value(QStringLiteral("Opened"), !app.libraryURL     ? QStringLiteral("no")
                                    : !app.libraryError ? QStringLiteral("yes")
                                                        : QStringLiteral("with an error"));
    value(QStringLiteral("Entries"), QString::number(live.size()));
    value(QStringLiteral("By source"),
          countList(live, [](const Entry& e) { return EntrySources::rawValue(e.source); }));
    value(QStringLiteral("By client"),
          countList(live, [](const Entry& e) { return e.client.value_or(QStringLiteral("unknown")); }));
    double seconds = 0;
    qint64 photos = 0;
    int waiting = 0;
    // One pass gathers three totals. Only voice entries add to the audio time, while photos and
    // plan blocks count for every live entry, whatever its source.
    for (const Entry* entry : live) {
        if (entry->source == EntrySource::voice)
            seconds += entry->duration;
        photos += entry->attachments.size();
        if (entry->pipeline.planBlock())
            ++waiting;
    }
    // Seconds become hours with two decimals, so 5,400 seconds read "1.50 hours".
    value(QStringLiteral("Audio"), QString::number(seconds / 3600.0, 'f', 2) + QStringLiteral(" hours"));
    value(QStringLiteral("Photos attached"), QString::number(photos));
    value(QStringLiteral("Pipeline"),
          countList(live, [](const Entry& e) { return PipelineStages::rawValue(e.pipeline.stage); }));
    value(QStringLiteral("Waiting for the account"), QString::number(waiting));
    // The number is formatted for the locale in `facts`, not the running system's, which keeps the
    // text fixed for fixed facts. SI units count in thousands: 1,500,000 bytes are 1.5 MB in an
    // English locale.
    value(QStringLiteral("Size on disk"),
          QLocale(facts.localeName).formattedDataSize(diskBytes, 1, QLocale::DataSizeSIFormat));

    section(QStringLiteral("Sync"));
    value(QStringLiteral("Kind"), SyncProviderKinds::rawValue(settings.syncKind()));
    const auto lastSync = settings.lastSyncAt();
    value(QStringLiteral("Last sync"), lastSync ? ISO8601::string(*lastSync) : QStringLiteral("never"));
    // Before the first sync there is no result to report, so the failure flag is read only when a
    // date exists.
    value(QStringLiteral("Last result"), !lastSync                   ? QStringLiteral("none")
                                         : settings.lastSyncFailed() ? QStringLiteral("failed")
                                                                     : QStringLiteral("ok"));
    if (const auto message = settings.lastSyncMessage(); message && !message->isEmpty())
        value(QStringLiteral("Last message"), *message);
    value(QStringLiteral("Synced records"), QString::number(app.syncState.entries.size()));
    // This date comes from the sync state, whereas "Last sync" comes from the settings. Both are
    // written so that a difference between them can be seen.
    const auto lastPass = app.syncState.lastSyncAt;
    value(QStringLiteral("Sync state last pass"),
          lastPass ? ISO8601::string(*lastPass) : QStringLiteral("never"));

    section(QStringLiteral("AI and account"));
    value(QStringLiteral("AI mode"), aiModeText(app.aiMode));
    const std::optional<AccountSnapshot>& snapshot = app.account;
    value(QStringLiteral("Signed in"), snapshot ? QStringLiteral("yes") : QStringLiteral("no"));
    if (snapshot)
        value(QStringLiteral("Account data fetched"), ISO8601::string(snapshot->fetchedAt));

    section(QStringLiteral("Permissions"));
    for (const auto& [kind, code] : app.permissions)
        value(kind, code);
    // While the import is off the Voice Memos row is not listed at all.
    if (!app.voiceMemosImport)
        value(QStringLiteral("voice-memos"), QStringLiteral("import-off"));

    section(QStringLiteral("Files"));
    value(QStringLiteral("Log"), QStringLiteral("journalglimm.log, journalglimm.1.log (rotates at 1 MB)"));
    value(QStringLiteral("Never included"),
          QStringLiteral("entry text, titles, audio, photos, keys, tokens, email"));
    // Redaction runs once over the finished text, so it also covers free text such as the last
    // sync message.
    return Redaction::redact(lines.join(u'\n') + u'\n', homePath, secrets);
}

QByteArray DiagnosticsText::settingsJSON(const PreferencesStore& store, const QStringList& secrets,
                                         const QString& homePath)
{
    const QVariant sanitized =
        Redaction::sanitizedPropertyList(QVariant(store.dictionary()), homePath, secrets);
    const QJsonObject object = QJsonObject::fromVariantMap(sanitized.toMap());
    // toMap() gives an empty map for a value of another type, so the object alone cannot tell an
    // empty store from a failed conversion. The type check does, and answers with "{}".
    if (sanitized.typeId() != QMetaType::QVariantMap)
        return QByteArrayLiteral("{}\n");
    // QJsonObject keeps its keys sorted, so the output is in key order.
    QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Indented);
    if (!text.endsWith('\n'))
        text += '\n';
    return text;
}

qint64 DiagnosticsText::diskSize(const QString& folder)
{
    // Adds up allocated blocks, not file lengths: a file of one byte that occupies 8 blocks counts
    // as 4,096 bytes. A missing or empty folder yields nothing to walk and gives 0.
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files | QDir::AllDirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat info {};
        // lstat() describes a symbolic link itself, so links are skipped and their targets are not
        // counted. Directories, which the iterator lists as well, and files that vanish during the
        // walk are skipped here too.
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        total += qint64(info.st_blocks) * 512;
    }
    return total;
}

} // namespace jg
