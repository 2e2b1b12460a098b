/*
 * Checks the palette's table of actions: which rows a context yields, the title, icon, shortcut
 * and search words of a row, and how a typed query ranks the rows. Most tests build a new table
 * from one of the constant contexts, and query tests send it through a helper that prepares the
 * text and keeps action and rank. Lists are compared whole, so the order of rows is part of what
 * is checked. English titles are compared in this process, while the Indonesian ones come from a
 * child process that reports them as key and value for its parent to compare.
 */
#include "JournalGlimm/CommandPalette/CommandPaletteActions.h"

#include "JournalCore/Search/EntrySearch.h"
#include "JournalGlimm/CommandPalette/PaletteOrder.h"
#include "support/ChildTestRun.h"
#include "support/EnglishInterface.h"

#include <gtest/gtest.h>
#include <thread>

namespace jg {

namespace {

using CommandPalette::ActionSpec;
using Rank = ActionSpec::Rank;
using Ranked = std::pair<PaletteAction, Rank>;

// Left at the default member values. The tests expect fourteen rows from it, with neither the sync
// row nor the lock row.
const CommandPaletteContext plain{};
const CommandPaletteContext everything{.syncAvailable = true, .lockAvailable = true, .isRecording = false};
const CommandPaletteContext locking{.syncAvailable = false, .lockAvailable = true, .isRecording = false};
const CommandPaletteContext recording{.syncAvailable = false, .lockAvailable = false, .isRecording = true};

// The query as the palette's search takes it: trimmed, folded, split.
QList<Ranked> ranked(const QString& query, const CommandPaletteContext& context)
{
    // The folded text and the tokens both come from this trimmed string, so "  export journal…\n"
    // still equals the title and ranks as exact.
    const QString trimmed = query.trimmed();
    QList<Ranked> found;
    for (const PaletteOrder::RankedAction& action :
         PaletteOrder::rankedActions(CommandPalette::actionSpecs(context), EntrySearch::fold(trimmed),
                                     EntrySearch::tokenize(trimmed))) {
        // Appending in the order received keeps the ranking's own order, which the expected lists
        // rely on.
        found.append({action.spec.action, action.rank});
    }
    return found;
}

QList<PaletteAction> actionsOf(const QList<ActionSpec>& specs)
{
    QList<PaletteAction> actions;
    for (const ActionSpec& spec : specs) {
        actions.append(spec.action);
    }
    return actions;
}

// The result refers to an element of specs, so callers keep the list in a named variable while
// they use it. The action must be in the list: sync and lock need a context that offers them.
const ActionSpec& specOf(const QList<ActionSpec>& specs, PaletteAction action)
{
    const auto found = std::find_if(specs.begin(), specs.end(),
                                    [action](const ActionSpec& spec) { return spec.action == action; });
    EXPECT_NE(found, specs.end());
    return *found;
}

// Suite and test name joined by a dot, as GoogleTest spells a full test name. It has to match the
// child test further down, so rename both together.
const QString indonesianChild = QStringLiteral("CommandPaletteIndonesianChild.ReportsRanksAndTitles");

class CommandPaletteActionsTest : public test::EnglishInterfaceTest {};

} // namespace

TEST(PaletteActionTest, RawValuesAreTheCaseNamesAndReadBackExactly)
{
    // A new case has to raise this number, and the table tests below need its row as well.
    ASSERT_EQ(std::size(PaletteActions::allCases), 16u);
    for (const PaletteAction action : PaletteActions::allCases) {
        const QString raw = PaletteActions::rawValue(action);
        EXPECT_EQ(PaletteActions::fromRawValue(raw), action) << raw.toStdString();
        // With the same seed an action hashes like its raw name, so a change to either hash has to
        // keep the two equal.
        EXPECT_EQ(qHash(action, 7), qHash(raw, 7)) << raw.toStdString();
    }
    EXPECT_EQ(PaletteActions::rawValue(PaletteAction::replaceInJournal), "replaceInJournal");
    // Reading back is strict: a different capital, a leading space or empty text gives no action
    // instead of a near match.
    EXPECT_EQ(PaletteActions::fromRawValue("NewRecording"), std::nullopt);
    EXPECT_EQ(PaletteActions::fromRawValue(" home"), std::nullopt);
    EXPECT_EQ(PaletteActions::fromRawValue(""), std::nullopt);
}

TEST_F(CommandPaletteActionsTest, TheTableOffersSyncAndLockOnlyWhenAvailableWithLockLast)
{
    const QList<PaletteAction> fourteen{
        PaletteAction::newRecording,   PaletteAction::writeEntry,       PaletteAction::home,
        PaletteAction::calendar,       PaletteAction::trends,           PaletteAction::settings,
        PaletteAction::exportJournal,  PaletteAction::findEntries,      PaletteAction::replaceInJournal,
        PaletteAction::biggerText,     PaletteAction::smallerText,      PaletteAction::appearanceLight,
        PaletteAction::appearanceDark, PaletteAction::appearanceSystem,
    };
    EXPECT_EQ(actionsOf(CommandPalette::actionSpecs(plain)), fourteen);

    QList<PaletteAction> sixteen = fourteen;
    // Index 6 is the place after settings (index 5), so sync lands just before exportJournal,
    // which moves down to 7.
    sixteen.insert(6, PaletteAction::syncNow);
    sixteen.append(PaletteAction::lockJournal);
    EXPECT_EQ(actionsOf(CommandPalette::actionSpecs(everything)), sixteen);

    const QList<ActionSpec> specs = CommandPalette::actionSpecs(everything);
    EXPECT_EQ(specs.first().title, "New recording");
    EXPECT_EQ(specs.first().systemImage, "mic");
    EXPECT_EQ(specOf(specs, PaletteAction::exportJournal).title, QString::fromUtf8("Export journal…"));
    EXPECT_EQ(specOf(specs, PaletteAction::appearanceDark).title, "Appearance: Dark");
    EXPECT_EQ(specs.last().title, "Lock journal");
    EXPECT_EQ(specs.last().systemImage, "lock");
}

TEST_F(CommandPaletteActionsTest, WhileRecordingTheFirstRowStopsTheRecording)
{
    // Recording changes the title and the icon of the first row but not its action or shortcut, so
    // code that looks the row up by action finds it in both states. This context has no sync or
    // lock, hence fourteen rows.
    const QList<ActionSpec> specs = CommandPalette::actionSpecs(recording);
    ASSERT_EQ(specs.size(), 14);
    EXPECT_EQ(specs.first().action, PaletteAction::newRecording);
    EXPECT_EQ(specs.first().title, "Stop recording");
    EXPECT_EQ(specs.first().systemImage, "stop.circle");
    EXPECT_EQ(specs.first().shortcut, CommandPalette::actionSpecs(plain).first().shortcut);
}

// The labels are the keys the menus and the toolbar bind, written as this
// desktop writes them.
TEST_F(CommandPaletteActionsTest, ShortcutLabelsAreTheBoundKeysInTheDesktopsWords)
{
    // The context with sync and lock is needed here, because the lookup below must find a row for
    // each action in the list.
    const QList<ActionSpec> specs = CommandPalette::actionSpecs(everything);
    // A row without a key holds nullopt, which is different from an empty label.
    const QList<std::pair<PaletteAction, std::optional<QString>>> expected{
        {PaletteAction::newRecording, "Ctrl+N"},
        {PaletteAction::writeEntry, "Ctrl+Shift+N"},
        {PaletteAction::home, "Ctrl+0"},
        {PaletteAction::calendar, "Ctrl+2"},
        {PaletteAction::trends, std::nullopt},
        {PaletteAction::settings, "Ctrl+,"},
        {PaletteAction::syncNow, std::nullopt},
        {PaletteAction::exportJournal, "Ctrl+Shift+E"},
        {PaletteAction::findEntries, "Ctrl+F"},
        {PaletteAction::replaceInJournal, "Ctrl+Shift+R"},
        {PaletteAction::biggerText, "Ctrl++"},
        {PaletteAction::smallerText, "Ctrl+-"},
        {PaletteAction::appearanceLight, std::nullopt},
        {PaletteAction::appearanceDark, std::nullopt},
        {PaletteAction::appearanceSystem, std::nullopt},
        {PaletteAction::lockJournal, "Ctrl+Shift+L"},
    };
    for (const auto& [action, shortcut] : expected) {
        EXPECT_EQ(specOf(specs, action).shortcut, shortcut) << PaletteActions::rawValue(action).toStdString();
    }
}

TEST_F(CommandPaletteActionsTest, WordsAreRunsOfLettersAndNumbersOfBothTitlesAndTheKeywords)
{
    const QList<ActionSpec> specs = CommandPalette::actionSpecs(everything);
    // Words come from the shown title, then the English title, then the keywords. With an English
    // interface both titles read "Sync now", so "sync" and "now" appear twice, and the keyword
    // "sync" adds a third. Duplicates are kept and the order counts.
    EXPECT_EQ(specOf(specs, PaletteAction::syncNow).words,
              (QStringList{"sync", "now", "sync", "now", "sync", "sinkron", "sinkronisasi", "cloud", "r2",
                           "upload"}));
    EXPECT_EQ(specOf(specs, PaletteAction::exportJournal).words.mid(0, 4),
              (QStringList{"export", "journal", "export", "journal"}));
    EXPECT_EQ(specOf(specs, PaletteAction::appearanceLight).words.mid(0, 2),
              (QStringList{"appearance", "light"}));

    // Keywords are kept folded; marks, symbols and a lone surrogate end a word.
    const ActionSpec spec(PaletteAction::home, "Home", std::nullopt, std::nullopt, "house",
                          {QString::fromUtf8("Café"),
                           QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"),
                           QString::fromUtf8("x\u200Fy"), QString::fromUtf8("Ⅻ½")});
    EXPECT_EQ(spec.keywords.first(), "cafe");
    // A keyword stays one string in keywords but may give several words here: the lone surrogate
    // splits "a" from "b", and the right-to-left mark splits "x" from "y". The Roman numeral and
    // the fraction both count as numbers, so they stay together, with the numeral folded to its
    // small form.
    EXPECT_EQ(spec.words, (QStringList{"home", "home", "cafe", "a", "b", "x", "y", QString::fromUtf8("ⅻ½")}));
}

// One query in one context. The expected pairs are in ranked order, and an empty list means that
// no row may match.
struct RankCase {
    const char* query;
    CommandPaletteContext context;
    QList<Ranked> expected;
};

TEST_F(CommandPaletteActionsTest, QueriesRankTheActionsTheyName)
{
    // Rank depends on how the query meets a row. "exp" begins the title "Export journal…" and
    // gives titlePrefix, while "journal export" names its words in another order and gives words.
    // The full title is exact whatever its case, but "export journal." with a full stop matches
    // nothing. "new" loses the first row while recording, because that row then answers to "stop".
    const RankCase cases[] = {
        {"lock", plain, {}},
        {"lock", locking, {{PaletteAction::lockJournal, Rank::exact}}},
        {"new",
         plain,
         {{PaletteAction::newRecording, Rank::exact}, {PaletteAction::writeEntry, Rank::exact}}},
        {"new", recording, {{PaletteAction::writeEntry, Rank::exact}}},
        {"stop", recording, {{PaletteAction::newRecording, Rank::exact}}},
        {"theme",
         plain,
         {{PaletteAction::appearanceLight, Rank::exact},
          {PaletteAction::appearanceDark, Rank::exact},
          {PaletteAction::appearanceSystem, Rank::exact}}},
        {"exp", plain, {{PaletteAction::exportJournal, Rank::titlePrefix}}},
        {"journal export", everything, {{PaletteAction::exportJournal, Rank::words}}},
        {"export journal…", everything, {{PaletteAction::exportJournal, Rank::exact}}},
        {"  export journal…\n", everything, {{PaletteAction::exportJournal, Rank::exact}}},
        {"export journal.", everything, {}},
        {"Appearance: dark", plain, {{PaletteAction::appearanceDark, Rank::exact}}},
        {"APPEARANCE: DARK", plain, {{PaletteAction::appearanceDark, Rank::exact}}},
        {"text bigger", plain, {{PaletteAction::biggerText, Rank::words}}},
        {"sync", everything, {{PaletteAction::syncNow, Rank::exact}}},
        {"set", plain, {{PaletteAction::settings, Rank::titlePrefix}}},
    };
    for (const RankCase& c : cases) {
        EXPECT_EQ(ranked(QString::fromUtf8(c.query), c.context), c.expected) << c.query;
    }
}

// Rows of equal rank stay in table order, so biggerText comes before smallerText.
TEST_F(CommandPaletteActionsTest, RankingsKeepTheirOrderAcrossRanks)
{
    // "text" is a keyword of writing (exact) and begins the titles of the
    // size rows only as a later word.
    EXPECT_EQ(ranked("text", plain), (QList<Ranked>{{PaletteAction::writeEntry, Rank::exact},
                                                    {PaletteAction::biggerText, Rank::words},
                                                    {PaletteAction::smallerText, Rank::words}}));
}

// Queries come from the keyboard and from paste: anything gives an answer or
// none.
TEST_F(CommandPaletteActionsTest, HostileQueriesRankNothingOrSomethingWithoutFailing)
{
    // Covers very long text, an embedded null character, lone high and low surrogates, direction
    // controls, stacked combining marks, and text made of combining marks alone.
    const QString hostile[] = {
        QString(10'000, u'e'),
        QStringLiteral("lo") + QChar(u'\0') + QStringLiteral("ck"),
        QString(QChar(0xD800)),
        QStringLiteral("lock") + QChar(0xDC00),
        QString::fromUtf8("\u202Eexport\u202C"),
        QString::fromUtf8("e\u0301\u0301\u0301xport"),
        QString(5'000, QChar(0x0301)),
    };
    // Each row is ranked directly, so every query meets every row of the full table. The rank
    // itself is not compared here; the loop checks that no exception comes out.
    const QList<ActionSpec> specs = CommandPalette::actionSpecs(everything);
    for (const QString& query : hostile) {
        const QString trimmed = query.trimmed();
        const QString folded = EntrySearch::fold(trimmed);
        const QStringList tokens = EntrySearch::tokenize(trimmed);
        for (const ActionSpec& spec : specs) {
            EXPECT_NO_THROW((void)spec.rank(folded, tokens));
        }
    }
    // Marks fold away, so an accented spelling still finds its action.
    EXPECT_EQ(ranked(QString::fromUtf8("e\u0301xport"), plain),
              (QList<Ranked>{{PaletteAction::exportJournal, Rank::exact}}));
    // A run of ten thousand letters is longer than any title or word it could begin, so no row is
    // found.
    EXPECT_EQ(ranked(QString(10'000, u'e'), plain), QList<Ranked>{});
}

// The palette's search builds and ranks the table on a worker thread.
TEST_F(CommandPaletteActionsTest, AWorkerBuildsAndRanksTheSameTable)
{
    // The worker writes both lists and this thread reads them after join(), which orders the
    // accesses, so no lock is needed.
    QList<ActionSpec> built;
    QList<Ranked> found;
    std::thread worker([&] {
        built = CommandPalette::actionSpecs(everything);
        found = ranked("exp", everything);
    });
    worker.join();
    EXPECT_EQ(built, CommandPalette::actionSpecs(everything));
    EXPECT_EQ(found, ranked("exp", everything));
}

// Runs only as the child of the Indonesian case below.
TEST(CommandPaletteIndonesianChild, ReportsRanksAndTitles)
{
    // In an ordinary run the child mode is empty and the test skips itself, so the Indonesian
    // language is set in the child process and does not reach the other tests.
    if (test::childMode().isEmpty()) {
        GTEST_SKIP() << "runs only as the child process of the Indonesian case";
    }
    // This has to come before the table is built, since the titles reported below are expected in
    // Indonesian.
    ASSERT_TRUE(L10n::setLaunchLanguage(AppLanguage::id));
    const QList<ActionSpec> specs = CommandPalette::actionSpecs(plain);
    test::report("writeTitle", specOf(specs, PaletteAction::writeEntry).title);
    test::report("darkTitle", specOf(specs, PaletteAction::appearanceDark).title);
    test::report("exportTitle", specOf(specs, PaletteAction::exportJournal).title);
    for (const char* query : {"tulis e", "write", "gelap", "Tampilan: gelap", "appearance: dark"}) {
        QStringList found;
        for (const auto& [action, rank] : ranked(QString::fromUtf8(query), plain)) {
            // The rank travels as its enum number, as in "writeEntry=1", so reordering Rank
            // changes the texts the parent expects. Several matches would be joined by spaces, and
            // no match reports an empty text.
            found << PaletteActions::rawValue(action) + QLatin1Char('=') + QString::number(int(rank));
        }
        test::report(query, found.join(u' '));
    }
}

TEST_F(CommandPaletteActionsTest, AnIndonesianInterfaceMatchesTheTitlesOfBothLanguages)
{
    const test::ChildRun run = test::runChildTest(indonesianChild, QStringLiteral("indonesian"));
    // A failed child ends the test here with its output, before missing reports can cause a row of
    // misleading mismatches.
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_EQ(run.reported.value("writeTitle"), "Tulis entri");
    EXPECT_EQ(run.reported.value("darkTitle"), "Tampilan: Gelap");
    EXPECT_EQ(run.reported.value("exportTitle"), QString::fromUtf8("Ekspor jurnal…"));
    // "tulis e" begins the title "Tulis entri" and reports 1, the number of titlePrefix, while
    // exact matches report 0. "appearance: dark" is still exact although the row shows "Tampilan:
    // Gelap", because the English title is matched too.
    EXPECT_EQ(run.reported.value("tulis e"), "writeEntry=1");
    EXPECT_EQ(run.reported.value("write"), "writeEntry=0");
    EXPECT_EQ(run.reported.value("gelap"), "appearanceDark=0");
    EXPECT_EQ(run.reported.value("Tampilan: gelap"), "appearanceDark=0");
    EXPECT_EQ(run.reported.value("appearance: dark"), "appearanceDark=0");
}

} // namespace jg
