/*
 * Checks which notice cards the home page shows, in which order, with which words and buttons, and
 * what a click does to the model. Most tests set a state on the model, its settings or the shared
 * recovery notices, refresh the view through the fixture and compare the list of slots before
 * looking into a card. The account rules and the age of a draft are also checked through static
 * functions, without a view. An account card shows in a new bed, so tests about other cards first
 * store both keys and turn own keys on, or set a draft, which takes its place.
 */
#include "JournalGlimm/Home/HomeNotices.h"

#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Home/HomeNoticeCard.h"
#include "JournalGlimm/Home/HomeText.h"
#include "JournalGlimm/Home/NoticeButton.h"
#include "JournalGlimm/Recording/RecoveryService.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Style/Palette.h"
#include "support/AwaitTask.h"
#include "support/EnglishInterface.h"
#include "support/FakeAccountService.h"
#include "support/HomeTestBed.h"
#include "support/LogRecorder.h"
#include "support/SidebarJournal.h"

#include <gtest/gtest.h>

namespace jg {

namespace {

using Slot = HomeNotices::Slot;
using test::processEventsUntil;

// The number is the last digit of the id, so 1 gives "2025-03-13_220001_lostx". A single digit
// keeps the time part at six figures, and different numbers keep the recordings apart.
RecoveryService::Report::Unrecoverable lostRecording(int number)
{
    RecoveryService::Report::Unrecoverable lost;
    lost.id = QStringLiteral("2025-03-13_22000%1_lostx").arg(number);
    lost.folder = QStringLiteral("/nowhere/unrecoverable");
    return lost;
}

// Holds one bed and one notices view for each test. `notices()` has to be called before
// `shownSlots()`, and whatever the model should find when it starts, such as keys or a library
// path, is set before that.
class HomeNoticesTest : public test::EnglishInterfaceTest {
protected:
    // The recovery notices are shared by the whole process. Left in place, the lost recordings of
    // one test would show up as a card in the next.
    void TearDown() override { RecoveryNotices::shared().clear(); }

    // Only fills the keychain. The keys count once the settings also say to use own keys, which
    // the tests turn on themselves.
    void storeKeys(bool speech, bool chat)
    {
        if (speech) {
            m_bed.fixture.keychain->setSecret(QStringLiteral("speech"), SecretKey::elevenLabsAPIKey);
        }
        if (chat) {
            m_bed.fixture.keychain->setSecret(QStringLiteral("chat"), SecretKey::deepSeekAPIKey);
        }
    }

    // Makes the model on the first call only, so `arguments` have no effect once there is one.
    // Each call replaces the view, which ends references to the earlier one and its cards.
    HomeNotices& notices(const QStringList& arguments = {})
    {
        if (!m_bed.model) {
            m_bed.makeModel(arguments);
        }
        // The composer lives in the main window's sheet: its opening and
        // clearing are only counted.
        HomeContext home = m_bed.model->homeContext();
        // Only this copy of the context is changed, so it has to be done before the view is made
        // from it. The functions hold `this`, which is valid because the fixture owns the view.
        home.actions.openComposer = [this] {
            ++m_opened;
        };
        home.actions.clearComposerText = [this] {
            ++m_cleared;
        };
        m_notices = std::make_unique<HomeNotices>(home);
        m_notices->resize(700, 600);
        return *m_notices;
    }

    // Refreshes the view itself instead of waiting for a queued refresh, so a state set on the
    // line before is already taken in. The slots come back in the order shown, and the comparisons
    // check that order too.
    QList<Slot> shownSlots()
    {
        m_notices->refresh();
        QList<Slot> slotList;
        for (const HomeNotices::Notice& notice : m_notices->shown()) {
            slotList.append(notice.slot);
        }
        return slotList;
    }

    // Declared before the view so that it is destroyed after it: the view works on a context that
    // comes from this bed's model.
    test::HomeTestBed m_bed;
    std::unique_ptr<HomeNotices> m_notices;
    int m_opened = 0;
    int m_cleared = 0;
};

} // namespace

// Follows one draft from its appearance to its end, with the account card as the one waiting
// behind it. The draft hides that card, an open composer hides the draft, and discarding the draft
// removes it for good.
TEST_F(HomeNoticesTest, TheDraftComesBeforeTheAccountWhichShowsOnceTheDraftIsDiscarded)
{
    HomeNotices& view = notices();
    AppModel& model = *m_bed.model;
    EXPECT_EQ(shownSlots(), QList<Slot>{Slot::account});

    // Ten seconds old, while the text expected below is worked out for sixty: an age under a
    // minute reads the same as one full minute.
    model.setLeftoverDraftSavedAt(m_bed.fixture.clock->now().addSecs(-10));
    ASSERT_EQ(shownSlots(), QList<Slot>{Slot::draft});
    HomeNoticeCard& draft = *view.card(Slot::draft);
    EXPECT_EQ(draft.message()->text(),
              "Unfinished entry from " + HomeNotices::draftAge(m_bed.fixture.clock->now().addSecs(-60),
                                                               m_bed.fixture.clock->now(), L10n::localeId()));
    draft.mainButton()->click();
    EXPECT_EQ(m_opened, 1);

    // The open composer holds the draft: discarding the notice leaves its text.
    model.setShowingComposer(true);
    // An open composer takes the draft's card away without ending the draft, so the account card
    // moves up. Closing the composer brings the draft back, which the next check relies on.
    EXPECT_EQ(shownSlots(), QList<Slot>{Slot::account});
    model.setShowingComposer(false);
    ASSERT_EQ(shownSlots(), QList<Slot>{Slot::draft});
    view.card(Slot::draft)->secondaryButton()->click();
    // Discarding does two things: the model forgets the draft, and the composer is asked once to
    // clear its text.
    EXPECT_EQ(model.leftoverDraftSavedAt(), std::nullopt);
    EXPECT_EQ(m_cleared, 1);
    ASSERT_EQ(shownSlots(), QList<Slot>{Slot::account});
    EXPECT_EQ(view.card(Slot::account)->message()->text(), "Sign in to turn your recordings into text.");
}

TEST_F(HomeNoticesTest, OwnKeysAskForTheFirstMissingKeyAndTheAccountAsksToSignIn)
{
    // An empty `expected` means no card at all. The first three rows show that the speech key is
    // asked for before the chat key, so with both missing only the first is named. The last row
    // has both keys stored and still asks to sign in, because keys do not count while own keys are
    // off.
    const struct {
        const char* name;
        bool useOwnKeys;
        bool speechKey;
        bool chatKey;
        std::optional<HomeNotices::Account> expected;
        const char* message;
    } cases[] = {
        {"own keys, both present", true, true, true, std::nullopt, ""},
        {"own keys, neither", true, false, false, HomeNotices::Account::elevenLabsKey,
         "Add your ElevenLabs key so recordings become text. You can still record now."},
        {"own keys, no chat key", true, true, false, HomeNotices::Account::deepSeekKey,
         "Add your DeepSeek key so entries get a tidy text, title and tags. You can still record now."},
        {"the account, signed out", false, true, true, HomeNotices::Account::signIn,
         "Sign in to turn your recordings into text."},
    };
    for (const auto& testCase : cases) {
        // A bed for each row, since the keys and the setting have to be in place before the model
        // is made. The fixture's own bed and its `storeKeys` are not used here.
        test::HomeTestBed bed;
        if (testCase.speechKey) {
            bed.fixture.keychain->setSecret(QStringLiteral("speech"), SecretKey::elevenLabsAPIKey);
        }
        if (testCase.chatKey) {
            bed.fixture.keychain->setSecret(QStringLiteral("chat"), SecretKey::deepSeekAPIKey);
        }
        bed.fixture.settings->setUseOwnKeys(testCase.useOwnKeys);
        const HomeContext home = bed.makeModel().homeContext();
        // Asked in two ways: first which account notice is due, then the whole list of notices,
        // where it must be the only one.
        EXPECT_EQ(HomeNotices::account(home), testCase.expected) << testCase.name;
        const QList<HomeNotices::Notice> shown =
            HomeNotices::notices(home, RecoveryNotices::shared(), bed.fixture.clock->now());
        ASSERT_EQ(shown.size(), testCase.expected ? 1 : 0) << testCase.name;
        if (testCase.expected) {
            EXPECT_EQ(shown.first().message, testCase.message);
            // The tint is a pointer, so this checks that it is the palette's own accent colour and
            // not merely an equal one.
            EXPECT_EQ(shown.first().tint, &Palette::accent());
        }
    }
}

// Walks through signing in against a fake service. The card stays while a code is merely sent,
// goes when the code is verified, and returns when the user turns to own keys without having
// stored one.
TEST_F(HomeNoticesTest, ACodeSentIsNotSignedInButASignedInAccountNeedsNoCard)
{
    test::FakeAccountService service;
    // The argument points the model's account at the fake service. It has to be given at this
    // first call, which makes the model.
    HomeNotices& view = notices({QStringLiteral("--account-server"), service.baseURL().toString()});
    AccountController& account = m_bed.model->account();
    // The account reads the time from the bed's clock, so its time stands still unless the test
    // moves it.
    account.setNow([clock = m_bed.fixture.clock] { return clock->now(); });
    account.start();

    account.setEmail(QStringLiteral("ana@example.com"));
    AwaitTask::result(account.requestCode());
    ASSERT_EQ(account.state().kind(), AccountState::Kind::codeSent);
    ASSERT_EQ(shownSlots(), QList<Slot>{Slot::account});
    // The card leads to the settings' Account tab.
    const qint64 requests = m_bed.model->settingsOpenRequest();
    view.card(Slot::account)->mainButton()->click();
    EXPECT_EQ(account.requestedTab(), "account");
    EXPECT_EQ(m_bed.model->settingsOpenRequest(), requests + 1);

    account.setCode(test::FakeAccountService::signInCode());
    AwaitTask::result(account.verify());
    ASSERT_TRUE(account.isSignedIn());
    // The sign-in reaches the view through the event loop, so this waits. `shownSlots()` would
    // refresh by hand and not show that the view follows on its own.
    ASSERT_TRUE(processEventsUntil([&] { return !view.showsAnyNotice(); }));

    // Own keys without a key: the card asks for the settings where keys go.
    m_bed.model->settings().setUseOwnKeys(true);
    ASSERT_EQ(shownSlots(), QList<Slot>{Slot::account});
    EXPECT_EQ(view.card(Slot::account)->content().systemImage, "key");
    view.card(Slot::account)->mainButton()->click();
    EXPECT_EQ(m_bed.model->settingsOpenRequest(), requests + 2);
}

// Sets five notices at once and runs through recording, paused and idle again. The cards that go
// are hidden and not dropped: after the discard the same five are back in the same order.
TEST_F(HomeNoticesTest, ARecordingHidesTheDraftAccountAndUnrecoverableCardsOnly)
{
    HomeNotices& view = notices();
    AppModel& model = *m_bed.model;
    model.setLeftoverDraftSavedAt(m_bed.fixture.clock->now().addDays(-1));
    model.setRecordingNotice(QStringLiteral("The recording reached 2 hours, so it was stopped and saved."));
    model.setMicDenied(true);
    model.setRecordingError(QStringLiteral("The disk is full."));
    RecoveryNotices::shared().add({lostRecording(1)});
    // The order is part of the check. The account is absent although nobody is signed in and no
    // keys are stored, because the draft comes before it.
    const QList<Slot> all{Slot::draft, Slot::recordingNotice, Slot::microphone, Slot::recordingError,
                          Slot::unrecoverable};
    EXPECT_EQ(shownSlots(), all);
    // Red cards take the record bar's red; the others the controls' tint.
    EXPECT_EQ(view.card(Slot::microphone)->mainButton()->fill(), &Palette::recordBar());
    EXPECT_EQ(view.card(Slot::draft)->mainButton()->fill(), &Palette::controlTint());

    m_bed.startRecording();
    EXPECT_EQ(shownSlots(), (QList<Slot>{Slot::recordingNotice, Slot::microphone, Slot::recordingError}));
    m_bed.recorder().pause();
    // A paused recording counts as a recording here, so the same three cards remain.
    EXPECT_EQ(shownSlots(), (QList<Slot>{Slot::recordingNotice, Slot::microphone, Slot::recordingError}));
    m_bed.recorder().discard();
    EXPECT_EQ(shownSlots(), all);

    // The model's own texts are shown as they are.
    EXPECT_EQ(view.card(Slot::recordingError)->message()->text(), "The disk is full.");
    view.card(Slot::recordingError)->mainButton()->click();
    // The main button of the error card dismisses it by clearing the error in the model, not just
    // by hiding the card.
    EXPECT_EQ(model.recordingError(), std::nullopt);
}

// One card stands for all lost recordings: the count goes into its text, with a wording of its own
// for one, and its second button empties the shared list in one go.
TEST_F(HomeNoticesTest, UnrecoverableRecordingsAreCountedAndDismissedTogether)
{
    EXPECT_EQ(HomeNotices::unrecoverableText(1), "A recording couldn't be recovered.");
    EXPECT_EQ(HomeNotices::unrecoverableText(3), "3 recordings couldn't be recovered.");

    // With both keys stored and own keys on, there is no account card, so the unrecoverable card
    // is the only one expected.
    storeKeys(true, true);
    m_bed.fixture.settings->setUseOwnKeys(true);
    HomeNotices& view = notices();
    RecoveryNotices::shared().add({lostRecording(1), lostRecording(2), lostRecording(3)});
    ASSERT_EQ(shownSlots(), QList<Slot>{Slot::unrecoverable});
    HomeNoticeCard& card = *view.card(Slot::unrecoverable);
    EXPECT_EQ(card.message()->text(), "3 recordings couldn't be recovered.");
    EXPECT_EQ(card.mainButton()->text(), "Show in Files");
    card.secondaryButton()->click();
    EXPECT_TRUE(RecoveryNotices::shared().items().isEmpty());
    EXPECT_TRUE(shownSlots().isEmpty());
}

// Shows the same notice twice, first with an empty journal and then with two entries. Without an
// entry there is nothing to open, so "Dismiss" is the main button; with one, it moves to the
// second place.
TEST_F(HomeNoticesTest, TheRecordingNoticeOpensTheNewestEntryWhenThereIsOne)
{
    storeKeys(true, true);
    m_bed.fixture.settings->setUseOwnKeys(true);
    HomeNotices& view = notices();
    AppModel& model = *m_bed.model;
    const QString stopped = QStringLiteral("The recording reached 2 hours, so it was stopped and saved.");
    model.setRecordingNotice(stopped);
    ASSERT_EQ(shownSlots(), QList<Slot>{Slot::recordingNotice});
    EXPECT_EQ(view.card(Slot::recordingNotice)->mainButton()->text(), "Dismiss");
    EXPECT_TRUE(view.card(Slot::recordingNotice)->secondaryButton()->isHidden());

    const QList<Entry> entries =
        test::SidebarJournal::entries({{.secondsBefore = 3600, .title = QStringLiteral("Older")},
                                       {.secondsBefore = 60, .title = QStringLiteral("Newest")}},
                                      m_bed.fixture.clock->now());
    // The files are written past the store, so the store has to read its folder again before the
    // model can take the list from it. The two reloads below only work in that order.
    test::SidebarJournal::write(m_bed.fixture.library, entries);
    model.store()->reload();
    model.reloadEntries();
    ASSERT_EQ(model.entries().size(), 2);
    ASSERT_EQ(shownSlots(), QList<Slot>{Slot::recordingNotice});
    HomeNoticeCard& card = *view.card(Slot::recordingNotice);
    EXPECT_EQ(card.message()->text(), stopped);
    EXPECT_EQ(card.mainButton()->text(), "Open Entry");
    EXPECT_EQ(card.secondaryButton()->text(), "Dismiss");
    card.mainButton()->click();
    // Opening the entry also ends the notice, so the card does not stay behind with nothing left
    // to do.
    EXPECT_EQ(model.recordingNotice(), std::nullopt);
    EXPECT_EQ(model.selectedID(), entries.first().id);
}

TEST_F(HomeNoticesTest, TheLibraryCardAddsTheModelsErrorAndUseDefaultFolderOpensTheDefaultLibrary)
{
    storeKeys(true, true);
    m_bed.fixture.settings->setUseOwnKeys(true);
    // Set before the model is made, so that the model meets the folder it cannot open while
    // starting up and keeps the error for the card.
    m_bed.fixture.settings->setLibraryPath(m_bed.fixture.folder(QStringLiteral("gone")) +
                                           QStringLiteral("/Journal"));
    HomeNotices& view = notices();
    AppModel& model = *m_bed.model;
    ASSERT_TRUE(model.libraryError());
    ASSERT_EQ(shownSlots(), QList<Slot>{Slot::library});
    HomeNoticeCard& card = *view.card(Slot::library);
    // The card's own sentence comes first and the model's error is added after a space, so the
    // expected text is built from whatever error the model reports.
    EXPECT_EQ(card.message()->text(), "The journal folder could not be opened. " + *model.libraryError());
    EXPECT_EQ(card.mainButton()->text(), "Choose…");

    card.secondaryButton()->click();
    // Going back to the default folder means having no stored path and no stored bookmark. Both
    // have to go, and the model then opens the default library at once and drops its error.
    EXPECT_EQ(m_bed.fixture.settings->libraryPath(), std::nullopt);
    EXPECT_EQ(m_bed.fixture.settings->libraryBookmark(), std::nullopt);
    EXPECT_EQ(model.libraryError(), std::nullopt);
    EXPECT_EQ(model.libraryURL(), AppModel::defaultLibraryURL());
    EXPECT_TRUE(shownSlots().isEmpty());
}

TEST_F(HomeNoticesTest, ALongMessageWrapsToFourLinesOnACardNoWiderThan480)
{
    storeKeys(true, true);
    m_bed.fixture.settings->setUseOwnKeys(true);
    HomeNotices& view = notices();
    // The sentence has 35 characters with its space, so twelve of them make 420, more than the
    // lines of the card can hold.
    m_bed.model->setRecordingError(
        QString(QStringLiteral("Something went wrong while saving. ")).repeated(12));
    view.refresh();
    // 900 is wider than a card may be, and the height is the one the view asks for at that width,
    // so nothing is squeezed.
    view.resize(900, view.heightForWidth(900));
    HomeNoticeCard& card = *view.card(Slot::recordingError);
    EXPECT_EQ(card.width(), HomeNoticeCard::widest);
    // The card is centred in what is left over: with a widest of 480 it starts at (900 - 480) / 2
    // = 210.
    EXPECT_EQ(card.x(), (900 - HomeNoticeCard::widest) / 2);
    const QStringList lines = card.message()->shownLines();
    ASSERT_EQ(lines.size(), HomeNoticeCard::maximumLines);
    // The text is cut, not just wrapped, so the last line shown has to end in an ellipsis.
    EXPECT_TRUE(lines.last().endsWith(QChar(0x2026)));
    // The card is as tall as its four lines and insets need.
    EXPECT_GE(card.height(), card.message()->height() + 2 * HomeNoticeCard::inset);
}

// A plain test without the fixture: the age comes from a static function that is given both times,
// the locale and the time zone, so nothing of the machine's settings enters.
TEST(HomeNoticesDraftAgeTest, ADraftReadsAtLeastAMinuteOldAndNamesTheDayBefore)
{
    const QDateTime now(QDate(2025, 3, 14), QTime(9, 0), QTimeZone::utc());
    const QTimeZone utc = QTimeZone::utc();
    // Ages count back from 9:00 on 14 March. 10 s and -300 s are both raised to one minute. 7260 s
    // are two hours and a minute, and the minute is dropped. 26 hours lead to 7:00 on 13 March,
    // the day before, so the day is named instead of the hours. 15 days are two weeks and a day,
    // and read as two weeks.
    const struct {
        qint64 secondsBefore;
        const char* localeId;
        const char* expected;
    } cases[] = {
        {10, "en_US", "1 min. ago"},
        {-300, "en_US", "1 min. ago"}, // dated ahead by a clock that was off
        {2 * 3600 + 60, "en_US", "2 hr. ago"},
        {26 * 3600, "en_US", "yesterday"},
        {26 * 3600, "id_ID", "kemarin"},
        {3 * 86400, "en_US", "3 days ago"},
        {15 * 86400, "en_US", "2 wk. ago"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(HomeNotices::draftAge(now.addSecs(-testCase.secondsBefore), now,
                                        QString::fromLatin1(testCase.localeId), utc),
                  QString::fromUtf8(testCase.expected))
            << testCase.secondsBefore << " s in " << testCase.localeId;
    }
}

} // namespace jg
