#pragma once

#include "JournalGlimm/L10n/FormatString.h"
#include "JournalGlimm/Settings/PreferenceEnums.h"

#include <optional>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

namespace jg {

// Every user-visible text goes through here, keyed by its English wording
// (placeholders included): L10n::string("Cancelled."), and for a text with
// values L10n::format("%d entries this week", count).
//
// The interface language is chosen once per process and never changes while
// it runs: at the first use, from the "appLanguage" preference ("system", "id"
// or "en", anything else counting as "system") and, for "system", the
// system's language list. A newly chosen language takes effect at the next
// launch.
//
// The program entry has nothing to call: the first use reads "appLanguage"
// from PreferencesStore::standard(). Preference isolation (--library) must
// therefore be installed before the first text is looked up, which the
// start-up order already guarantees. Everything here is safe from any thread.
namespace L10n {

// The text of `key` in the interface language: the table's value, also when
// it is empty; the key itself when the table lacks it.
QString string(const QString& key);

// The one formatter of looked-up texts: the key's translation filled with the
// arguments and the interface's digits. Supports "%@" (a text), "%d", "%lld",
// "%02d", the positional "%1$@" and "%%". A translation whose placeholders do
// not match the key's is never filled: the English key is shown instead and
// one log line names the key. Never use QString::asprintf on a looked-up text.
QString formatArguments(const QString& key, const QList<FormatString::Argument>& arguments);
template <typename... Arguments> QString format(const QString& key, const Arguments&... arguments)
{
    return formatArguments(key, QList<FormatString::Argument>{FormatString::Argument(arguments)...});
}

// The string table of one language ("en", "id"), read anew at each call;
// empty when there is none or it cannot be read. For the rare text shown in
// a language other than the running one (such as the relaunch notice in the
// newly chosen language): look the key up, show the key when absent.
QHash<QString, QString> table(const QString& code);
// The languages that have a table, in alphabetical order.
QStringList availableCodes();

// The language code a choice stands for: "en" or "id" when that table exists
// (or none exists), else the first available one; for `system`, the first
// available language that serves the preference list in order (nothing
// given: systemPreferredLanguages()), "en" when none does.
QString resolve(AppLanguage choice, const std::optional<QStringList>& preferences);
QString resolve(AppLanguage choice, const std::optional<QStringList>& preferences,
                const QStringList& available);

// The user's preferred languages, most wanted first, as the system says:
// LANGUAGE, then LC_ALL, LC_MESSAGES and LANG ("id", "en-US", "en").
QStringList systemPreferredLanguages();

// Whether choosing `choice` now would change the interface language at the
// next launch: false for the setting this run started with, and false for
// another setting that lands on the running language.
bool needsRelaunch(AppLanguage choice);

// The "appLanguage" setting as this run read it.
AppLanguage launchAppLanguage();
// "en" or "id": the interface language of this run.
QString language();

// The locale of every formatted user text: the user's own locale when it
// speaks the interface language, else "id_ID" or "en_GB".
const QLocale& locale();
// The same locale as an identifier for ICU's date patterns and word rules
// ("id_ID", "en_US"); pass it to the Formatting helpers.
const QString& localeId();
// The rule behind locale(), for any language and user locale.
QLocale formattingLocale(const QString& language, const QLocale& current);

// Fixes the launch setting instead of reading the stored preference, for a
// test or a self-test that must not depend on the user's files. Takes effect
// only before the first use of anything above; returns whether the launch
// setting is now `choice`.
bool setLaunchLanguage(AppLanguage choice);

} // namespace L10n

} // namespace jg
