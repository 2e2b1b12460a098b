#include "JournalGlimm/L10n/L10n.h"

#include "JournalCore/Entries/ICUText.h"
#include "JournalCore/Support/Log.h"
#include "JournalGlimm/L10n/StringTable.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Settings/PreferencesStore.h"

#include <mutex>
#include <QDir>
#include <QSet>

namespace jg {

namespace {

// Where the build embeds the string tables: one Linguist file per language.
const QString tablesFolder = QStringLiteral(":/i18n");
const QString tableSuffix = QStringLiteral(".ts");

// The launch setting, fixed at the first use of anything that depends on it;
// a preset from setLaunchLanguage() wins over the stored preference.
struct LaunchSetting {
    std::mutex mutex;
    std::optional<AppLanguage> preset;
    std::optional<AppLanguage> fixed;
};

LaunchSetting& launchSetting()
{
    static LaunchSetting setting;
    return setting;
}

AppLanguage storedAppLanguage()
{
    const std::optional<QString> stored = PreferencesStore::standard()->string(SettingsKeys::appLanguage);
    return AppLanguages::fromRawValue(stored.value_or(QString())).value_or(AppLanguage::system);
}

// The interface language's table, read once.
const QHash<QString, QString>& launchTable()
{
    static const QHash<QString, QString> table = L10n::table(L10n::language());
    return table;
}

// The language a locale identifier speaks ("en-US" → "en", legacy "in" →
// "id"); empty for "C" and other identifiers without one.
QString languageOf(const QString& identifier)
{
    return QString::fromLatin1(ICUText::locale(identifier).getLanguage());
}

// The keys whose translation was refused, so each is logged once however
// often a view redraws it.
void logRefusedFormatOnce(const QString& key, const QString& problem)
{
    static std::mutex mutex;
    static QSet<QString> logged;
    {
        const std::lock_guard guard(mutex);
        if (logged.contains(key)) {
            return;
        }
        logged.insert(key);
    }
    log(QStringLiteral("l10n: showing \"%1\" in English: %2").arg(key, problem));
}

} // namespace

QString L10n::string(const QString& key)
{
    const QHash<QString, QString>& table = launchTable();
    const auto found = table.constFind(key);
    return found != table.cend() ? *found : key;
}

QString L10n::formatArguments(const QString& key, const QList<FormatString::Argument>& arguments)
{
    QString problem;
    QString text = FormatString::fill(key, string(key), arguments, locale(), &problem);
    if (!problem.isEmpty()) {
        logRefusedFormatOnce(key, problem);
    }
    return text;
}

QHash<QString, QString> L10n::table(const QString& code)
{
    // A code is a plain name, never a path.
    if (!availableCodes().contains(code)) {
        return {};
    }
    return StringTable::load(tablesFolder + QLatin1Char('/') + code + tableSuffix);
}

QStringList L10n::availableCodes()
{
    QStringList codes;
    const QStringList files =
        QDir(tablesFolder).entryList({QLatin1Char('*') + tableSuffix}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        codes.append(file.chopped(tableSuffix.size()));
    }
    codes.removeAll(QStringLiteral("Base"));
    return codes;
}

QString L10n::resolve(AppLanguage choice, const std::optional<QStringList>& preferences)
{
    return resolve(choice, preferences, availableCodes());
}

QString L10n::resolve(AppLanguage choice, const std::optional<QStringList>& preferences,
                      const QStringList& available)
{
    if (choice != AppLanguage::system) {
        const QString code = AppLanguages::rawValue(choice);
        return available.isEmpty() || available.contains(code) ? code : available.first();
    }
    for (const QString& preference : preferences.value_or(systemPreferredLanguages())) {
        const QString wanted = languageOf(preference);
        for (const QString& code : available) {
            if (!wanted.isEmpty() && languageOf(code) == wanted) {
                return code;
            }
        }
    }
    return QStringLiteral("en");
}

QStringList L10n::systemPreferredLanguages()
{
    // The system locale, not QLocale(): the default locale may have been
    // changed inside the process (tests set it to C).
    return QLocale::system().uiLanguages();
}

bool L10n::needsRelaunch(AppLanguage choice)
{
    if (choice == launchAppLanguage()) {
        return false;
    }
    const std::optional<QStringList> preferences =
        choice == AppLanguage::system ? std::optional<QStringList>(systemPreferredLanguages()) : std::nullopt;
    return resolve(choice, preferences) != language();
}

AppLanguage L10n::launchAppLanguage()
{
    static const AppLanguage value = [] {
        LaunchSetting& setting = launchSetting();
        const std::lock_guard guard(setting.mutex);
        setting.fixed = setting.preset ? *setting.preset : storedAppLanguage();
        return *setting.fixed;
    }();
    return value;
}

QString L10n::language()
{
    static const QString code = resolve(launchAppLanguage(), std::nullopt);
    return code;
}

const QLocale& L10n::locale()
{
    static const QLocale value = formattingLocale(language(), QLocale::system());
    return value;
}

const QString& L10n::localeId()
{
    static const QString identifier = locale().name();
    return identifier;
}

QLocale L10n::formattingLocale(const QString& language, const QLocale& current)
{
    if (language.startsWith(QLatin1String("id"))) {
        return current.language() == QLocale::Indonesian ? current : QLocale(QStringLiteral("id_ID"));
    }
    return current.language() == QLocale::English ? current : QLocale(QStringLiteral("en_GB"));
}

bool L10n::setLaunchLanguage(AppLanguage choice)
{
    LaunchSetting& setting = launchSetting();
    const std::lock_guard guard(setting.mutex);
    if (setting.fixed) {
        if (*setting.fixed != choice) {
            log(QStringLiteral(
                    "l10n: the interface language was already chosen; %1 applies at the next launch")
                    .arg(AppLanguages::rawValue(choice)));
        }
        return *setting.fixed == choice;
    }
    setting.preset = choice;
    return true;
}

} // namespace jg
