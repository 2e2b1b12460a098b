/*
 * Turns the state of the home context into a list of notices and keeps one card on screen for
 * each. A change signal from the model starts a zero-length timer, whose refresh() asks notices()
 * for the list, reuses or creates cards through cardFor(), drops the rest and stacks them with
 * place(). A click goes to actOn(), which changes the model and leaves the cards alone; the
 * model's own signals then bring the next refresh. The slot is the key throughout, so a slot may
 * appear only once in a list.
 */
#include "JournalGlimm/Home/HomeNotices.h"

#include "JournalCore/Entries/ICUText.h"
#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Composer/ComposerState.h"
#include "JournalGlimm/Foundation/ModelClock.h"
#include "JournalGlimm/Home/HomeNoticeCard.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/EntryList.h"
#include "JournalGlimm/Recording/RecordingSession.h"
#include "JournalGlimm/Recording/RecoveryService.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Style/Palette.h"
#include "Platform/FileManager/FileManager.h"

#include <algorithm>
#include <QEvent>
#include <unicode/reldatefmt.h>

namespace jg {

namespace {

// A paused recording counts as one: the notices that ask this stay hidden until it has ended.
bool isRecording(const HomeContext& home)
{
    const RecorderStatus::State state = home.recording.status().state();
    return state == RecorderStatus::State::recording || state == RecorderStatus::State::paused;
}

// The largest calendar unit that has passed from `from` to `to` (not before
// it), counted as a calendar counts: whole years, then months, weeks, days,
// hours, minutes and seconds of what is left.
struct Elapsed {
    qint64 count = 0;
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
};

// Works from the largest unit down: each step moves `start` on by the units it counted, so the
// next step sees only what is left. From 31 January 10:00 to 1 March 09:00 no year fits, the guess
// of two months overshoots to 31 March, and one month fits, so the result is one month.
Elapsed largestUnit(const QDateTime& from, const QDateTime& to, const QTimeZone& timeZone)
{
    QDateTime start = from.toTimeZone(timeZone);
    const QDateTime end = to.toTimeZone(timeZone);
    // Steps `start` on by as many whole units as fit before `end`.
    const auto whole = [&](qint64 guess, const auto& add) {
        // The guess comes from calendar fields alone and can be too high: 31 December to 1 January
        // differs by one in the year, yet no whole year has passed. The loop counts down until the
        // date fits.
        qint64 count = std::max<qint64>(guess, 0);
        while (count > 0 && add(start, count) > end) {
            --count;
        }
        start = add(start, count);
        return count;
    };
    const qint64 years = whole(end.date().year() - start.date().year(),
                               [](const QDateTime& date, qint64 count) { return date.addYears(int(count)); });
    // `start` already includes the whole years here, so 14 months come out as one year and two
    // months.
    const qint64 months =
        whole((end.date().year() - start.date().year()) * 12 + end.date().month() - start.date().month(),
              [](const QDateTime& date, qint64 count) { return date.addMonths(int(count)); });
    const qint64 days = whole(start.date().daysTo(end.date()),
                              [](const QDateTime& date, qint64 count) { return date.addDays(count); });
    const qint64 seconds = std::max<qint64>(start.secsTo(end), 0);
    // Weeks are split off the days: 10 days become one week and 3 days, and the week wins because
    // it stands first. Likewise 5400 seconds give one hour, and the remaining 30 minutes are
    // dropped.
    const Elapsed units[] = {
        {years, UDAT_REL_UNIT_YEAR},          {months, UDAT_REL_UNIT_MONTH},
        {days / 7, UDAT_REL_UNIT_WEEK},       {days % 7, UDAT_REL_UNIT_DAY},
        {seconds / 3600, UDAT_REL_UNIT_HOUR}, {seconds % 3600 / 60, UDAT_REL_UNIT_MINUTE},
    };
    for (const Elapsed& unit : units) {
        if (unit.count > 0) {
            return unit;
        }
    }
    // Reached only when less than a minute has passed; the count may then be 0. draftAge never
    // gets here, as it passes a start at least 60 seconds back.
    return {seconds % 60, UDAT_REL_UNIT_SECOND};
}

} // namespace

// MARK: - The rules

std::optional<HomeNotices::Account> HomeNotices::account(const HomeContext& home)
{
    return AccountNotice::applying({
        .useOwnKeys = home.settings.useOwnKeys(),
        .hasElevenLabsKey = home.actions.hasElevenLabsKey(),
        .hasDeepSeekKey = home.actions.hasDeepSeekKey(),
        .isSignedIn = home.account.state().isSignedIn(),
    });
}

// `now` affects only the wording, not whether the notice shows. An open composer hides it, because
// the draft is then already at hand.
std::optional<QString> HomeNotices::draftNotice(const HomeContext& home, const QDateTime& now)
{
    const std::optional<QDateTime>& savedAt = home.composer.leftoverDraftSavedAt();
    if (isRecording(home) || home.actions.showingComposer() || !savedAt) {
        return std::nullopt;
    }
    return L10n::format(QStringLiteral("Unfinished entry from %@"),
                        draftAge(*savedAt, now, L10n::localeId()));
}

// Applies the conditions for showing the card on top of account(), which knows nothing of
// recordings or drafts. draftNotice is called just to learn whether that card shows.
std::optional<HomeNotices::Account> HomeNotices::accountNotice(const HomeContext& home, const QDateTime& now)
{
    // The draft comes first: one thing to decide at a time.
    if (isRecording(home) || draftNotice(home, now)) {
        return std::nullopt;
    }
    return account(home);
}

std::optional<QString> HomeNotices::unrecoverableNotice(const HomeContext& home,
                                                        const RecoveryNotices& recovery)
{
    if (isRecording(home) || recovery.items().isEmpty()) {
        return std::nullopt;
    }
    return unrecoverableText(recovery.items().size());
}

// The singular is a sentence of its own, without a number. unrecoverableNotice asks only when
// there is at least one item.
QString HomeNotices::unrecoverableText(qsizetype count)
{
    if (count == 1) {
        return L10n::string(QStringLiteral("A recording couldn't be recovered."));
    }
    return L10n::format(QStringLiteral("%d recordings couldn't be recovered."), qlonglong(count));
}

QString HomeNotices::libraryText(const QString& error)
{
    return L10n::string(QStringLiteral("The journal folder could not be opened.")) + QLatin1Char(' ') + error;
}

QString HomeNotices::draftAge(const QDateTime& savedAt, const QDateTime& now, const QString& localeId,
                              const QTimeZone& timeZone)
{
    // Saved within the last minute, or dated ahead by a clock that was off,
    // reads as a minute ago rather than "now" or "in 5 minutes".
    const QDateTime floor = now.addSecs(-qint64(draftAgeFloorSeconds));
    // With `now` at 12:00:00 the floor is 11:59:00: a draft saved at 11:59:40 or at 12:05:00 is
    // shown as if saved at 11:59:00, one at 11:30:00 keeps its time. An invalid date also takes
    // the floor.
    const QDateTime shown = savedAt.isValid() && savedAt < floor ? savedAt : floor;
    const Elapsed elapsed = largestUnit(shown, now, timeZone);

    UErrorCode status = U_ZERO_ERROR;
    const icu::RelativeDateTimeFormatter formatter(ICUText::locale(localeId), nullptr, UDAT_STYLE_SHORT,
                                                   UDISPCTX_CAPITALIZATION_NONE, status);
    // ICU calls do nothing once `status` holds a failure, so the one check after format() also
    // covers a formatter that could not be built.
    icu::UnicodeString text;
    // The named form ("yesterday", "last week") where the language has one.
    formatter.format(-double(elapsed.count), elapsed.unit, text, status);
    // Without a usable formatter the draft's date and time stand in for its age.
    if (U_FAILURE(status)) {
        return QLocale(localeId).toString(shown.toTimeZone(timeZone), QLocale::ShortFormat);
    }
    return ICUText::fromUnicode(text);
}

// The order of the blocks is the order of the cards on screen. The draft, account and
// unrecoverable rules hide their cards during a recording; the other four blocks have no such
// condition.
QList<HomeNotices::Notice> HomeNotices::notices(const HomeContext& home, const RecoveryNotices& recovery,
                                                const QDateTime& now)
{
    // Some of the texts hold characters outside ASCII, such as the arrow and the ellipsis, hence
    // the reading as UTF-8.
    const auto text = [](const char* key) {
        return L10n::string(QString::fromUtf8(key));
    };
    QList<Notice> list;
    if (const std::optional<QString> draft = draftNotice(home, now)) {
        list.append({Slot::draft, QStringLiteral("square.and.pencil"), *draft, &Palette::accent(),
                     text("Continue"), text("Discard")});
    }
    if (const std::optional<Account> account = accountNotice(home, now)) {
        // Starts as the notice about a missing key; the sign-in case below replaces the symbol and
        // the button title.
        Notice notice{Slot::account,         QStringLiteral("key"), QString(), &Palette::accent(),
                      text("Open Settings"), std::nullopt,          account};
        notice.message = AccountNotice::message(*account);
        if (*account == Account::signIn) {
            notice.systemImage = QStringLiteral("person.crop.circle");
            notice.buttonTitle = text("Sign in");
        }
        list.append(notice);
    }
    if (const std::optional<QString>& notice = home.recording.recordingNotice()) {
        // Without an entry there is nothing to open.
        if (home.entryList.entries().isEmpty()) {
            // Here the main button is the one that dismisses. actOn tells the two forms apart by
            // whether there is a second title.
            list.append({Slot::recordingNotice, QStringLiteral("checkmark.circle"), *notice,
                         &Palette::accent(), text("Dismiss"), std::nullopt});
        } else {
            list.append({Slot::recordingNotice, QStringLiteral("checkmark.circle"), *notice,
                         &Palette::accent(), text("Open Entry"), text("Dismiss")});
        }
    }
    if (home.recording.micDenied()) {
        list.append({Slot::microphone, QStringLiteral("mic.slash"),
                     text("Journal Glimm needs the microphone to record. Allow it in System Settings → "
                          "Privacy & Security → Microphone."),
                     &Palette::record(), text("Open System Settings"), std::nullopt});
    }
    if (const std::optional<QString>& error = home.recording.recordingError()) {
        list.append({Slot::recordingError, QStringLiteral("exclamationmark.triangle"), *error,
                     &Palette::record(), text("Dismiss"), std::nullopt});
    }
    if (const std::optional<QString> unrecoverable = unrecoverableNotice(home, recovery)) {
        list.append({Slot::unrecoverable, QStringLiteral("exclamationmark.triangle"), *unrecoverable,
                     &Palette::record(), text("Show in Finder"), text("Dismiss")});
    }
    if (const std::optional<QString> error = home.actions.libraryError()) {
        list.append({Slot::library, QStringLiteral("folder.badge.questionmark"), libraryText(*error),
                     &Palette::record(), text("Choose…"), text("Use default folder")});
    }
    return list;
}

// MARK: - The view

HomeNotices::HomeNotices(const HomeContext& home, QWidget* parent)
    : QWidget(parent), m_home(home), m_recovery(RecoveryNotices::shared())
{
    // The height depends on how the messages wrap, so a parent layout must ask heightForWidth
    // instead of relying on sizeHint alone.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Restarting a running timer does not add a second timeout, so several model changes in one
    // turn of the event loop lead to a single refresh. It also keeps the cards from changing in
    // the middle of a model operation.
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(0);
    connect(&m_refresh, &QTimer::timeout, this, &HomeNotices::refresh);
    const auto later = [this] {
        m_refresh.start();
    };
    connect(&home.recording.status(), &RecorderStatus::stateChanged, this, later);
    home.actions.followShowingComposer(this, later);
    connect(&home.composer, &ComposerState::leftoverDraftSavedAtChanged, this, later);
    home.actions.followKeys(this, later);
    for (const auto signal : {&RecordingSession::recordingNoticeChanged, &RecordingSession::micDeniedChanged,
                              &RecordingSession::recordingErrorChanged}) {
        connect(&home.recording, signal, this, later);
    }
    connect(&home.entryList, &EntryList::entriesChanged, this, later);
    home.actions.followLibraryError(this, later);
    connect(&home.settings, &AppSettings::useOwnKeysChanged, this, later);
    connect(&home.account, &AccountController::stateChanged, this, later);
    connect(&m_recovery, &RecoveryNotices::itemsChanged, this, later);
    // Called directly, so that shown() and card() are right as soon as the constructor returns.
    refresh();
}

HomeNoticeCard* HomeNotices::card(Slot slot) const
{
    return m_cards.value(int(slot), nullptr);
}

void HomeNotices::refresh()
{
    // A refresh still waiting would only repeat this one.
    m_refresh.stop();
    // The time is read once, so all the rules judge the same moment.
    const QList<Notice> notices = HomeNotices::notices(m_home, m_recovery, m_home.clock.now());
    const QList<Entry> entries = m_home.entryList.entries();
    // Set before the early return below, because entries can change while the notices stay the
    // same, and "Open Entry" needs the current one.
    m_newestID = entries.isEmpty() ? std::nullopt : std::optional(entries.first().id);
    const auto slotsOf = [](const QList<Notice>& list) {
        QList<Slot> order;
        for (const Notice& notice : list) {
            order.append(notice.slot);
        }
        return order;
    };
    // Compares slots only: a new text in a card that already shows leaves this false, and
    // shownChanged is not emitted.
    const bool setChanged = slotsOf(notices) != slotsOf(m_shown);
    if (notices == m_shown && !setChanged) {
        return;
    }

    // Cards of slots that no longer show go; the others are kept (and keep
    // their place), so a changed text does not rebuild its card.
    QHash<int, HomeNoticeCard*> kept;
    for (const Notice& notice : notices) {
        // cardFor looks up existing cards in m_cards, which must therefore keep the old set until
        // this loop is done.
        kept.insert(int(notice.slot), cardFor(notice));
    }
    for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it) {
        if (!kept.contains(it.key())) {
            it.value()->hide();
            // Hidden at once but deleted later, so a card whose click led to this refresh is not
            // destroyed while its handler runs.
            it.value()->deleteLater();
        }
    }
    m_cards = kept;
    // Replaced together with m_cards, and before the geometry calls: heightForWidth and place look
    // up a card for each notice in m_shown without testing for null.
    m_shown = notices;
    setVisible(!notices.isEmpty());
    updateGeometry();
    place();
    // Emitted last, when listeners can already read the new cards and their places.
    if (setChanged) {
        emit shownChanged();
    }
}

int HomeNotices::heightForWidth(int width) const
{
    if (m_shown.isEmpty()) {
        return 0;
    }
    const int cardWidth = std::min(width, HomeNoticeCard::widest);
    // Must add up as place() does. Two cards 50 and 70 px high give 6 + 60 + 80 = 146, less the
    // spacing after the last card: 136, which is where place() ends the second one.
    int height = topInset;
    for (const Notice& notice : m_shown) {
        height += m_cards.value(int(notice.slot))->heightForWidth(cardWidth) + spacing;
    }
    return height - spacing;
}

QSize HomeNotices::sizeHint() const
{
    return {HomeNoticeCard::widest, heightForWidth(HomeNoticeCard::widest)};
}

void HomeNotices::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

bool HomeNotices::event(QEvent* event)
{
    // A card whose text changed asks for another height.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        // The cards are placed by hand, without a layout, and a new height for this widget may not
        // follow; so they are stacked again here and not only on a resize.
        place();
    }
    return QWidget::event(event);
}

void HomeNotices::place()
{
    const int cardWidth = std::min(width(), HomeNoticeCard::widest);
    // A width of 600 gives cards of 480 with 60 px on the left; at 480 or less they fill the width
    // and start at 0.
    const int left = (width() - cardWidth) / 2;
    int y = topInset;
    for (const Notice& notice : std::as_const(m_shown)) {
        HomeNoticeCard* card = m_cards.value(int(notice.slot));
        const int height = card->heightForWidth(cardWidth);
        card->setGeometry(left, y, cardWidth, height);
        y += height + spacing;
    }
}

HomeNoticeCard* HomeNotices::cardFor(const Notice& notice)
{
    HomeNoticeCard* card = m_cards.value(int(notice.slot), nullptr);
    if (!card) {
        // The tint is fixed when the card is made. A kept card stays right because notices() gives
        // each slot the same tint every time.
        card = new HomeNoticeCard(*notice.tint, this);
    }
    card->setContent({notice.systemImage, notice.message, notice.buttonTitle, notice.secondaryTitle});
    // The notice is captured by value: the reference belongs to a list that is replaced, and a
    // click must act on the notice as it was drawn.
    card->setActions([this, notice] { actOn(notice, false); },
                     notice.secondaryTitle ? std::function<void()>([this, notice] { actOn(notice, true); })
                                           : std::function<void()>());
    card->show();
    return card;
}

// `notice` lives inside the stored function. HomeNoticeCard runs a copy of that function, so the
// reference holds even if the model change leads to new actions for the card.
void HomeNotices::actOn(const Notice& notice, bool secondary)
{
    switch (notice.slot) {
    case Slot::draft:
        if (!secondary) {
            if (m_home.actions.openComposer) {
                m_home.actions.openComposer();
            }
            return;
        }
        // Taking the date away is what ends the draft's condition and removes its card.
        m_home.composer.setLeftoverDraftSavedAt(std::nullopt);
        // An open composer holds the text the user is working on.
        if (!m_home.actions.showingComposer() && m_home.actions.clearComposerText) {
            m_home.actions.clearComposerText();
        }
        return;
    case Slot::account:
        if (notice.account == Account::signIn) {
            m_home.account.openSettings();
        } else {
            // The keys are entered on the Settings window's Advanced section.
            m_home.actions.openAdvancedSettings();
        }
        return;
    case Slot::recordingNotice: {
        // The main button opens an entry only when a second button stands beside it; alone, it is
        // the one titled "Dismiss".
        const bool opens = !secondary && notice.secondaryTitle.has_value();
        // Copied before the notice is cleared, since a listener to that change may call refresh(),
        // which sets m_newestID anew.
        const std::optional<QString> newest = m_newestID;
        m_home.recording.setRecordingNotice(std::nullopt);
        if (opens && newest) {
            m_home.entryList.setSelectedID(*newest);
        }
        return;
    }
    case Slot::microphone:
        // Nothing is cleared here: the card stays until the model no longer reports the microphone
        // as denied.
        m_home.actions.openMicrophoneSettings();
        return;
    case Slot::recordingError:
        m_home.recording.setRecordingError(std::nullopt);
        return;
    case Slot::unrecoverable:
        if (secondary) {
            // Dismissing clears the whole list, not just the first item; the card goes with the
            // next refresh.
            m_recovery.clear();
        } else if (!m_recovery.items().isEmpty()) {
            FileManager::showItems({m_recovery.items().first().folder});
        }
        return;
    case Slot::library:
        if (secondary) {
            // Both library preferences go, and the default library opens.
            m_home.actions.useDefaultLibraryFolder();
        } else {
            m_home.actions.chooseLibraryFolder();
        }
        return;
    }
}

} // namespace jg
