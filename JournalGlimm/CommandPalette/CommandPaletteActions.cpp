/*
 * Builds the command palette's fixed actions from one table and grades each against what was
 * typed. actionSpecs filters the rows by the context, then gives each remaining row its title and
 * the key label of the menu item or toolbar button it shares. The ActionSpec constructor folds
 * titles and keywords and cuts them into words once, so that rank only compares ready strings.
 * rank folds nothing itself and so expects a query already folded by EntrySearch. The table is
 * constant and each call makes its own specs, so calls share no changing state here.
 */
#include "JournalGlimm/CommandPalette/CommandPaletteActions.h"

#include "JournalCore/Search/EntrySearch.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/MainWindow/CalendarToolbarButton.h"
#include "JournalGlimm/Shell/MenuItem.h"

#include <algorithm>
#include <QKeySequence>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

namespace jg::CommandPalette {

namespace {

// When a row of the table is offered.
enum class Offered { always, notRecording, recording, syncAvailable, lockAvailable };

struct ActionRow {
    PaletteAction action;
    const char* english;
    const char* symbol;
    // Separated by spaces; English and Indonesian words mixed.
    const char* keywords;
    Offered offered;
};

// The table in the order the palette lists it. The two recording rows take
// turns in the first place; "Lock journal" stays last.
constexpr ActionRow table[] = {
    {PaletteAction::newRecording, "New recording", "mic",
     "record recording rekam rekaman new baru voice suara talk bicara", Offered::notRecording},
    {PaletteAction::newRecording, "Stop recording", "stop.circle",
     "stop berhenti hentikan record rekam recording rekaman", Offered::recording},
    {PaletteAction::writeEntry, "Write an entry", "square.and.pencil",
     "write tulis type ketik compose text teks new baru entry catatan", Offered::always},
    {PaletteAction::home, "Home", "house", "home beranda start awal", Offered::always},
    {PaletteAction::calendar, "Calendar", "calendar", "calendar kalender month bulan", Offered::always},
    {PaletteAction::trends, "Trends", "chart.line.uptrend.xyaxis",
     "trends tren insights stats statistik mood streak rentetan", Offered::always},
    {PaletteAction::settings, "Settings", "gearshape",
     "settings preferences prefs pengaturan setelan options keys api", Offered::always},
    {PaletteAction::syncNow, "Sync now", "arrow.triangle.2.circlepath",
     "sync sinkron sinkronisasi cloud r2 upload", Offered::syncAvailable},
    {PaletteAction::exportJournal, "Export journal…", "square.and.arrow.up",
     "export ekspor backup cadangan markdown", Offered::always},
    {PaletteAction::findEntries, "Find entries", "magnifyingglass", "find search cari sidebar",
     Offered::always},
    {PaletteAction::replaceInJournal, "Replace in journal…", "text.magnifyingglass",
     "replace ganti substitute rename fix perbaiki typo spelling ejaan", Offered::always},
    {PaletteAction::biggerText, "Bigger text", "textformat.size.larger",
     "bigger larger zoom font size ukuran besar perbesar", Offered::always},
    {PaletteAction::smallerText, "Smaller text", "textformat.size.smaller",
     "smaller zoom font size ukuran kecil perkecil", Offered::always},
    {PaletteAction::appearanceLight, "Appearance: Light", "sun.max",
     "light terang appearance tampilan theme tema mode", Offered::always},
    {PaletteAction::appearanceDark, "Appearance: Dark", "moon",
     "dark gelap night malam appearance tampilan theme tema mode", Offered::always},
    {PaletteAction::appearanceSystem, "Appearance: System", "circle.lefthalf.filled",
     "system sistem auto otomatis appearance tampilan theme tema mode", Offered::always},
    {PaletteAction::lockJournal, "Lock journal", "lock", "lock kunci privacy privasi hide sembunyikan",
     Offered::lockAvailable},
};

bool isOffered(Offered offered, const CommandPaletteContext& context)
{
    switch (offered) {
    case Offered::always:
        return true;
    case Offered::notRecording:
        return !context.isRecording;
    case Offered::recording:
        return context.isRecording;
    case Offered::syncAvailable:
        return context.syncAvailable;
    case Offered::lockAvailable:
        return context.lockAvailable;
    }
    // Reached only by a value outside the enumeration, as every enumerator returns above; such a
    // row stays hidden.
    return false;
}

// The menu item whose key an action shares; the calendar's key belongs to
// its toolbar button. Actions with neither have no key.
struct MenuKey {
    PaletteAction action;
    MenuItem item;
};

// Both recording rows carry PaletteAction::newRecording, so one entry gives the start and the stop
// row the same key. Trends and the three appearance actions have no entry and end up without a
// label.
constexpr MenuKey menuKeys[] = {
    {PaletteAction::newRecording, MenuItem::newRecording},
    {PaletteAction::writeEntry, MenuItem::newWrittenEntry},
    {PaletteAction::home, MenuItem::home},
    {PaletteAction::settings, MenuItem::settings},
    {PaletteAction::syncNow, MenuItem::syncNow},
    {PaletteAction::exportJournal, MenuItem::exportJournal},
    {PaletteAction::findEntries, MenuItem::findEntries},
    {PaletteAction::replaceInJournal, MenuItem::replaceInJournal},
    {PaletteAction::biggerText, MenuItem::biggerText},
    {PaletteAction::smallerText, MenuItem::smallerText},
    {PaletteAction::lockJournal, MenuItem::lockJournal},
};

QKeySequence keysOf(PaletteAction action)
{
    if (action == PaletteAction::calendar) {
        return CalendarToolbarButton::shortcutKeys();
    }
    for (const MenuKey& key : menuKeys) {
        if (key.action == action) {
            return menuShortcut(key.item);
        }
    }
    return {};
}

std::optional<QString> shortcutLabel(PaletteAction action)
{
    const QKeySequence keys = keysOf(action);
    if (keys.isEmpty()) {
        return std::nullopt;
    }
    return keys.toString(QKeySequence::NativeText);
}

// The appearance rows put the looked-up "Appearance" before the looked-up
// choice, so the three share the tables' words instead of three more keys.
std::optional<QString> appearanceTitle(PaletteAction action)
{
    const auto titled = [](const char* choice) {
        return L10n::string(QStringLiteral("Appearance")) + QStringLiteral(": ") +
               L10n::string(QString::fromLatin1(choice));
    };
    switch (action) {
    case PaletteAction::appearanceLight:
        return titled("Light");
    case PaletteAction::appearanceDark:
        return titled("Dark");
    case PaletteAction::appearanceSystem:
        return titled("System");
    default:
        return std::nullopt;
    }
}

bool isLetterOrNumber(UChar32 codePoint)
{
    // The general category is tested as a bit, so one mask covers every kind of letter and the
    // other every kind of number. Punctuation, spaces, symbols and combining marks match neither
    // and end a run.
    return (U_GET_GC_MASK(codePoint) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

// Appends the maximal runs of letters and numbers of `text`. Code points are
// read with ICU's bounded iteration, so a lone surrogate is one code point of
// its own (no letter) and nothing is read past the end.
void appendWords(QStringList& words, const QString& text)
{
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    const int32_t length = static_cast<int32_t>(text.size());
    int32_t runStart = -1;
    int32_t at = 0;
    while (at < length) {
        // U16_NEXT moves `at` past the code point, by two units for a surrogate pair, so its start
        // has to be kept first. In "appearance: light" the colon at 10 closes the run that began
        // at 0, the space at 11 is passed over, and "light" starts at 12.
        const int32_t start = at;
        UChar32 codePoint = 0;
        U16_NEXT(units, at, length, codePoint);
        if (isLetterOrNumber(codePoint)) {
            if (runStart < 0) {
                runStart = start;
            }
        } else if (runStart >= 0) {
            words.append(text.mid(runStart, start - runStart));
            runStart = -1;
        }
    }
    // A run that reaches the end of the text meets no closing character; without this step "light"
    // in that example would be lost.
    if (runStart >= 0) {
        words.append(text.mid(runStart));
    }
}

} // namespace

// The folded title reads the member `title`, not the parameter, which may be empty or moved from.
// That works because members are initialised in the order of their declaration and `title` is
// declared before `foldedTitle`; keep that order when moving fields.
ActionSpec::ActionSpec(PaletteAction action, const QString& english, std::optional<QString> title,
                       std::optional<QString> shortcut, QString systemImage, const QStringList& keywords)
    : action(action), title(title ? std::move(*title) : L10n::string(english)), english(english),
      shortcut(std::move(shortcut)), systemImage(std::move(systemImage)),
      foldedTitle(EntrySearch::fold(this->title)), foldedEnglish(EntrySearch::fold(english))
{
    this->keywords.reserve(keywords.size());
    for (const QString& keyword : keywords) {
        this->keywords.append(EntrySearch::fold(keyword));
    }
    appendWords(words, foldedTitle);
    appendWords(words, foldedEnglish);
    for (const QString& keyword : this->keywords) {
        appendWords(words, keyword);
    }
}

// The whole query must equal a title or a keyword to be exact; a looser
// match needs every typed word to begin some word of the action, in any order.
std::optional<ActionSpec::Rank> ActionSpec::rank(const QString& folded, const QStringList& tokens) const
{
    // Keywords are single words, so a query of several words can be exact only through a title.
    // "prefs" is exact for Settings; "pref" only begins a keyword and no title, so it ranks as
    // words.
    if (folded == foldedTitle || folded == foldedEnglish || keywords.contains(folded)) {
        return Rank::exact;
    }
    for (const QString& token : tokens) {
        const bool begins = std::any_of(words.cbegin(), words.cend(),
                                        [&token](const QString& word) { return word.startsWith(token); });
        if (!begins) {
            return std::nullopt;
        }
    }
    // Compares the whole query, so the order of typing counts here: "sync n" begins the title
    // "Sync now" and gets titlePrefix, while "now sync" passes the loop above but ranks as words.
    if (foldedTitle.startsWith(folded) || foldedEnglish.startsWith(folded)) {
        return Rank::titlePrefix;
    }
    return Rank::words;
}

QList<ActionSpec> actionSpecs(const CommandPaletteContext& context)
{
    QList<ActionSpec> specs;
    // One of the two recording rows is left out each time, so the 17 rows give at most 16 specs,
    // and 14 when neither sync nor the lock is available.
    specs.reserve(std::size(table));
    for (const ActionRow& row : table) {
        if (!isOffered(row.offered, context)) {
            continue;
        }
        // The English titles need UTF-8 because some hold "…", which Latin-1 lacks. Symbols and
        // keywords are plain ASCII; a keyword with characters beyond that would be garbled by this
        // conversion.
        specs.append(ActionSpec(row.action, QString::fromUtf8(row.english), appearanceTitle(row.action),
                                shortcutLabel(row.action), QString::fromLatin1(row.symbol),
                                QString::fromLatin1(row.keywords).split(u' ', Qt::SkipEmptyParts)));
    }
    return specs;
}

} // namespace jg::CommandPalette
