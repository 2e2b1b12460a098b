/*
 * Runs the weekly reflection sheet: a header with a menu of earlier weeks, a scrolling reading
 * card and a footer of settings and actions. The controller and the app model hold the state;
 * their signals start a timer of zero length, and one refresh then reads everything afresh and
 * updates the three parts. The reading card first works out which rows apply and then places them
 * in the column, touching the layout only if that list has changed. Buttons only call the
 * controller, the model or the file manager, and the view changes when their signals come back.
 */
#include "JournalGlimm/Reflections/ReflectionView.h"

#include "JournalCore/Entries/ICUText.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Reflections/ReflectionStore.h"
#include "JournalGlimm/Ask/AskNoKeyCard.h"
#include "JournalGlimm/Home/HomeText.h"
#include "JournalGlimm/L10n/EntryCountText.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/MainWindow/SheetHeader.h"
#include "JournalGlimm/MainWindow/SheetScrollCard.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Model/DayClock.h"
#include "JournalGlimm/Reflections/ReflectionBody.h"
#include "JournalGlimm/Reflections/ReflectionsController.h"
#include "JournalGlimm/Reflections/ReflectionWriting.h"
#include "JournalGlimm/SettingsWindow/AdvancedSettingsState.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/ProminentTint.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/SymbolMark.h"
#include "JournalGlimm/Style/ToggleSwitch.h"
#include "JournalGlimm/Style/TokenLabel.h"
#include "JournalGlimm/Style/Typography.h"
#include "Platform/FileManager/FileManager.h"

#include <memory>
#include <optional>
#include <QAction>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <unicode/dtintrv.h>
#include <unicode/dtitvfmt.h>
#include <unicode/fieldpos.h>
#include <unicode/timezone.h>

namespace jg {

namespace {

// A stored day string read strictly: four, two and two ASCII digits that
// name a real day.
std::optional<QDate> storedDay(const QString& text)
{
    // The pattern checks the shape and QDate checks the calendar, so "2025-2-3" fails here and
    // "2025-02-30" fails below.
    static const QRegularExpression shape(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    if (!shape.match(text).hasMatch()) {
        return std::nullopt;
    }
    const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    return day.isValid() ? std::optional<QDate>(day) : std::nullopt;
}

// ICU counts time in milliseconds since the start of 1970 in UTC, so 2 January 1970 becomes
// 86400000.
UDate midnightUTC(const QDate& day)
{
    return UDate(QDateTime(day, QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch());
}

// In a dialog a push button is by default one that Enter may press. Turning that off keeps Enter
// from closing the sheet or starting a write by accident.
QPushButton* plainButton(const QString& title)
{
    auto* button = new QPushButton(title);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

} // namespace

// Writes the week as one interval, where ICU can give the shared parts once, such as "3–9 March
// 2025". If a stored day cannot be read or ICU reports an error, the reflection's id stands in, so
// the caller still has something to show.
QString ReflectionView::dateRange(const Reflection& reflection, const QString& skeleton)
{
    const std::optional<QDate> start = storedDay(reflection.weekStart);
    const std::optional<QDate> end = storedDay(reflection.weekEnd);
    if (!start || !end) {
        return reflection.id;
    }
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::DateIntervalFormat> format(icu::DateIntervalFormat::createInstance(
        ICUText::toUnicode(skeleton), ICUText::locale(L10n::localeId()), status));
    // Checked before the formatter is used, as a failed creation leaves nothing to call.
    if (U_FAILURE(status) || !format) {
        return reflection.id;
    }
    // The days are calendar days, not instants: read and written in UTC they
    // never move across midnight.
    const std::unique_ptr<icu::TimeZone> utc(icu::TimeZone::createTimeZone(icu::UnicodeString(u"UTC")));
    format->setTimeZone(*utc);
    const icu::DateInterval interval(midnightUTC(*start), midnightUTC(*end));
    icu::UnicodeString text;
    icu::FieldPosition position(icu::FieldPosition::DONT_CARE);
    format->format(&interval, text, position, status);
    return U_FAILURE(status) ? reflection.id : ICUText::fromUnicode(text);
}

QString ReflectionView::subtitle(const Reflection& reflection)
{
    return dateRange(reflection, QStringLiteral("dMMMMyyyy")) + QStringLiteral(" · ") +
           EntryCountText::entries(reflection.entryIDs.size());
}

// Used by the body's first line and by the menu of earlier weeks. The number is the last two
// characters of the id: an id ending in 07 gives 7. An id that is too short, or whose ending is
// not a number, gives week 0.
QString ReflectionView::weekLabel(const Reflection& reflection)
{
    bool isNumber = false;
    const int week = reflection.id.size() >= 2 ? reflection.id.right(2).toInt(&isNumber, 10) : 0;
    return L10n::format(QStringLiteral("Week %d · %@"), isNumber ? week : 0,
                        dateRange(reflection, QStringLiteral("dMMM")));
}

PaperCard::Look ReflectionView::cardLook()
{
    return {cardRadius, true, PaperElevation::page};
}

ReflectionView::ReflectionView(AppModel& model, QWidget* parent)
    : QWidget(parent), m_model(model), m_controller(model.reflections())
{
    setMinimumSize(minimumSheetSize);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(margins);
    column->setSpacing(spacing);
    column->addWidget(makeHeader());
    // The only row with a stretch, so the card takes the spare height while the header and footer
    // keep theirs.
    column->addWidget(makeReadingCard(), 1);
    column->addWidget(makeFooter());

    // Several of these often change together (a write ends: the history, the
    // shown week and the writing flag): one refresh follows them all.
    m_refreshSoon.setSingleShot(true);
    // A zero interval fires when control is back in the event loop, after the signals sent in the
    // current step.
    m_refreshSoon.setInterval(0);
    connect(&m_refreshSoon, &QTimer::timeout, this, &ReflectionView::refresh);
    for (auto signal :
         {&ReflectionsController::historyChanged, &ReflectionsController::shownIDChanged,
          &ReflectionsController::generatingWeekChanged, &ReflectionsController::lastErrorChanged,
          &ReflectionsController::autoEnabledChanged, &ReflectionsController::signedInChanged,
          &ReflectionsController::assistantOverrideChanged}) {
        connect(&m_controller, signal, this, &ReflectionView::scheduleRefresh);
    }
    for (auto signal :
         {&AppModel::entriesChanged, &AppModel::hasDeepSeekKeyChanged, &AppModel::storeChanged}) {
        connect(&model, signal, this, &ReflectionView::scheduleRefresh);
    }
    // "Last week" moves on at midnight.
    connect(&model.dayClock(), &DayClock::dayChanged, this, &ReflectionView::scheduleRefresh);
    // Called directly, so the view has its content before it is first shown.
    refresh();
}

ReflectionView::~ReflectionView() = default;

QWidget* ReflectionView::makeHeader()
{
    auto* header = new SheetHeader(QStringLiteral("sun.haze"), Palette::warm(),
                                   L10n::string(QStringLiteral("Your week")));
    m_subtitle = header->subtitle();
    m_subtitle->setObjectName(QStringLiteral("ReflectionSubtitle"));

    // The view owns the menu, because a tool button does not take ownership of the menu it is
    // given.
    m_weeksMenu = new QMenu(this);
    m_earlierWeeks = new QToolButton;
    m_earlierWeeks->setObjectName(QStringLiteral("ReflectionEarlierWeeks"));
    m_earlierWeeks->setText(L10n::string(QStringLiteral("Earlier weeks")));
    m_earlierWeeks->setMenu(m_weeksMenu);
    // The button has no action of its own, so a press opens the menu at once.
    m_earlierWeeks->setPopupMode(QToolButton::InstantPopup);
    m_earlierWeeks->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_done = plainButton(L10n::string(QStringLiteral("Done")));
    // The same way out as Escape: the sheet around the view ends.
    connect(m_done, &QPushButton::clicked, &m_controller, [this] { m_controller.setPresented(false); });
    header->addTrailing(m_earlierWeeks);
    header->addTrailing(m_done);
    return header;
}

QWidget* ReflectionView::makeReadingCard()
{
    auto* card = new SheetScrollCard(columnWidth, columnMargins, columnSpacing);
    m_card = card;
    m_column = card->column();
    // This stretch stays the last item and holds the rows at the top of the card. placeRows
    // inserts from index 0, always ahead of it.
    m_column->addStretch(1);
    m_scroll = card->scrollArea();
    QWidget* columnWidget = card->columnWidget();

    // Kept for the view's life and placed in the column while they apply.
    m_errorLine = makeErrorLine();
    // Given a parent now, so the row is owned even while it is in no layout. The empty state is
    // kept the same way.
    m_errorLine->setParent(columnWidget);
    m_errorLine->hide();
    m_emptyState = makeEmptyState();
    m_emptyState->setParent(columnWidget);
    m_emptyState->hide();
    return m_card;
}

// Builds the row only; refreshReadingCard fills in the text and decides when it is shown.
QWidget* ReflectionView::makeErrorLine()
{
    auto* line = new QWidget;
    line->setObjectName(QStringLiteral("ReflectionError"));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(errorSpacing);
    m_errorText = new TokenLabel(Palette::recordText(), Typography::systemFont(errorSize));
    m_errorText->setWordWrap(true);
    // The symbol is as high as one line of text and aligned to the top, so it stays beside the
    // first line when the message wraps.
    const int side = QFontMetrics(m_errorText->font()).height();
    row->addWidget(new SymbolMark(QStringLiteral("exclamationmark.triangle"), Palette::recordText(), side), 0,
                   Qt::AlignTop);
    row->addWidget(m_errorText, 1);
    return line;
}

// The title is fixed. The sentence below it and whether the button is shown depend on last week's
// entries and are set by refreshReadingCard.
QWidget* ReflectionView::makeEmptyState()
{
    auto* state = new QWidget;
    state->setObjectName(QStringLiteral("ReflectionEmptyState"));
    auto* column = new QVBoxLayout(state);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(emptySpacing);
    auto* title = new TokenLabel(
        Palette::ink(), Typography::systemFont(emptyTitleSize, QFont::DemiBold, Typography::Design::serif));
    title->setText(L10n::string(QStringLiteral("No reflection yet")));
    m_emptyText = new TokenLabel(Palette::inkSoft(), Typography::serifItalic(emptyTextSize));
    m_emptyText->setObjectName(QStringLiteral("ReflectionEmptyText"));
    m_emptyText->setWordWrap(true);
    m_writeButton = plainButton(L10n::string(QStringLiteral("Write my weekly reflection")));
    m_writeButton->setObjectName(QStringLiteral("ReflectionWriteButton"));
    connect(m_writeButton, &QPushButton::clicked, this, &ReflectionView::writeLastWeek);
    column->addWidget(title);
    column->addWidget(m_emptyText);
    column->addWidget(m_writeButton, 0, Qt::AlignLeft);
    return state;
}

QWidget* ReflectionView::makeFooter()
{
    auto* footer = new QWidget;
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(barInset, 0, barInset, 0);
    row->setSpacing(barSpacing);

    auto* switchColumn = new QVBoxLayout;
    switchColumn->setContentsMargins(0, 0, 0, 0);
    switchColumn->setSpacing(switchSpacing);
    m_switch = new ToggleSwitch(L10n::string(QStringLiteral("Write it for me every Monday")));
    m_switch->setObjectName(QStringLiteral("ReflectionAutoSwitch"));
    m_switch->setFont(Typography::systemFont(switchLabelSize));
    m_switch->setToolTip(L10n::string(QStringLiteral(
        "When a week with at least two entries is over, its reflection is written in the background.")));
    // A flip by the user, not a refresh showing the stored value.
    connect(m_switch, &QAbstractButton::clicked, this,
            [this](bool on) { m_controller.setAutoEnabledByUser(on); });
    // As wide as its words up to the note's width, whatever the switch
    // above takes, and as tall as its lines there: a label squeezed to the
    // switch's width wrapped to more lines than it had room for.
    m_signedInNote = new HomeText(Palette::inkSoft(), Typography::small());
    m_signedInNote->setObjectName(QStringLiteral("ReflectionSignedInNote"));
    m_signedInNote->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    m_signedInNote->setMaximumLines(noteLines);
    m_signedInNote->setWidest(noteWidth);
    m_signedInNote->setMaximumWidth(noteWidth);
    m_signedInNote->setText(
        L10n::string(QStringLiteral("Also turns weekly reflections on or off on the web and in Telegram.")));
    switchColumn->addWidget(m_switch, 0, Qt::AlignLeft);
    switchColumn->addWidget(m_signedInNote, 0, Qt::AlignLeft);
    row->addLayout(switchColumn);

    m_needsKey = new TokenLabel(Palette::inkSoft(), Typography::small());
    m_needsKey->setObjectName(QStringLiteral("ReflectionNeedsKey"));
    m_needsKey->setText(L10n::string(QStringLiteral("Needs a DeepSeek key")));
    row->addWidget(m_needsKey, 0, Qt::AlignVCenter);
    // The fixed space keeps a gap between the two sides in a narrow window; the stretch after it
    // pushes the buttons to the far end.
    row->addSpacing(flexibleMinimum);
    row->addStretch(1);

    m_showInFiles = plainButton(L10n::string(QStringLiteral("Show in Finder")));
    m_showInFiles->setObjectName(QStringLiteral("ReflectionShowInFiles"));
    connect(m_showInFiles, &QPushButton::clicked, this, &ReflectionView::showInFiles);
    m_regenerate = plainButton(L10n::string(QStringLiteral("Regenerate")));
    m_regenerate->setObjectName(QStringLiteral("ReflectionRegenerate"));
    m_regenerate->setToolTip(
        L10n::string(QStringLiteral("Write this week's reflection again from its entries")));
    connect(m_regenerate, &QPushButton::clicked, this, &ReflectionView::regenerate);
    row->addWidget(m_showInFiles, 0, Qt::AlignVCenter);
    row->addWidget(m_regenerate, 0, Qt::AlignVCenter);
    return footer;
}

// Starting a running timer only restarts it, so three signals in a row lead to one refresh.
void ReflectionView::scheduleRefresh()
{
    m_refreshSoon.start();
}

void ReflectionView::refresh()
{
    // Drops a refresh still waiting, which would only repeat this one.
    m_refreshSoon.stop();
    refreshHeader();
    refreshReadingCard();
    refreshFooter();
}

// True when the week on show is the one being written, or when a week is being written and none is
// shown. With one week on show and another being written it is false, so the text being read is
// not dimmed.
bool ReflectionView::isWriting() const
{
    const std::optional<QString>& writing = m_controller.generatingWeek();
    if (!writing) {
        return false;
    }
    const std::optional<Reflection> shown = m_controller.shown();
    return !shown || shown->id == *writing;
}

void ReflectionView::refreshHeader()
{
    const std::optional<Reflection> shown = m_controller.shown();
    m_subtitle->setText(
        shown ? subtitle(*shown)
              : L10n::string(QStringLiteral("A short note about your week, written from your entries.")));
    // With a single stored week there is nothing to switch to, so the button needs at least two.
    // refreshWeeksMenu uses the same limit.
    m_earlierWeeks->setVisible(m_controller.history().size() >= 2);
    refreshWeeksMenu();
}

void ReflectionView::refreshWeeksMenu()
{
    // The menu is filled anew each time; clearing it also deletes the actions it owns, and their
    // connections go with them.
    m_weeksMenu->clear();
    if (m_controller.history().size() < 2) {
        return;
    }
    const std::optional<Reflection> shown = m_controller.shown();
    for (const Reflection& reflection : m_controller.history()) {
        QAction* item = m_weeksMenu->addAction(weekLabel(reflection));
        item->setCheckable(true);
        item->setChecked(shown && shown->id == reflection.id);
        // A copy of its own for each action, since the loop's reference is gone by the time the
        // user picks a week.
        const QString id = reflection.id;
        // Changes this brings about arrive through scheduleRefresh, so the menu is not cleared
        // while its action is still being handled.
        connect(item, &QAction::triggered, &m_controller, [this, id] { m_controller.setShownID(id); });
    }
}

// Builds the list of rows from top to bottom: the card asking for a key, the writing notice, the
// error, the body, the empty state. Rows that no longer apply are hidden and their pointers
// cleared at once, so a later refresh makes new ones; the objects themselves go later. Those old
// rows are still in the column until placeRows, which has to come last, takes them out.
void ReflectionView::refreshReadingCard()
{
    const bool hasAssistant = m_controller.hasAssistant();
    const std::optional<Reflection> shown = m_controller.shown();
    const bool writing = isWriting();
    QList<QWidget*> rows;

    // A stored reflection can be read without a key, so the card appears only when there is
    // nothing to read.
    if (!hasAssistant && !shown) {
        if (!m_noKeyCard) {
            m_noKeyCard =
                new AskNoKeyCard(L10n::string(QStringLiteral("Weekly reflections need a DeepSeek key")),
                                 L10n::string(QStringLiteral(
                                     "Add it in Settings → AI. Once a week, that week's entries are sent to "
                                     "DeepSeek to write the note.")),
                                 [this] { openSettings(); });
            m_noKeyCard->setObjectName(QStringLiteral("ReflectionNoKeyCard"));
        }
        rows.append(m_noKeyCard);
    } else if (m_noKeyCard) {
        // Later: a click on its button may have led here.
        m_noKeyCard->hide();
        m_noKeyCard->deleteLater();
        m_noKeyCard = nullptr;
    }

    if (writing) {
        if (!m_writing) {
            m_writing = new ReflectionWriting(m_model);
        }
        rows.append(m_writing);
    } else if (m_writing) {
        m_writing->hide();
        m_writing->deleteLater();
        m_writing = nullptr;
    }

    if (const std::optional<QString>& error = m_controller.lastError()) {
        m_errorText->setText(*error);
        // The error is a row beside the others, not instead of them: a failed write leaves the
        // stored reflection readable below it.
        rows.append(m_errorLine);
    }

    if (shown) {
        // A body cannot be updated, so a difference in the stored reflection replaces it. An equal
        // one is kept, and with it any text the user has selected.
        if (m_body && m_body->reflection() != *shown) {
            m_body->hide();
            m_body->deleteLater();
            m_body = nullptr;
        }
        if (!m_body) {
            // Made without a parent; placeRows puts it into the column, which gives it one and
            // shows it.
            m_body = new ReflectionBody(*shown);
            m_body->setGraphicsEffect(new QGraphicsOpacityEffect);
        }
        // Off while the body is opaque: the effect would only redraw it
        // through an offscreen pixmap.
        auto* dimming = static_cast<QGraphicsOpacityEffect*>(m_body->graphicsEffect());
        dimming->setOpacity(writing ? writingOpacity : 1.0);
        dimming->setEnabled(writing);
        rows.append(m_body);
    } else if (m_body) {
        m_body->hide();
        m_body->deleteLater();
        m_body = nullptr;
    }

    // Without an assistant and with nothing to show, the card asking for a key has already taken
    // this place.
    if (!shown && !writing && hasAssistant) {
        const std::optional<QString> week = m_controller.lastCompleteWeek();
        // When there is no complete week the count is 0, which leads to the general sentence and
        // no button.
        const qsizetype count = week ? m_controller.entryCount(*week) : 0;
        // Writing is offered from two entries on, so the sentence with the number never has to say
        // "1 entries".
        const bool canWrite = week && count >= 2;
        m_emptyText->setText(
            canWrite ? L10n::format(
                           QStringLiteral("Last week has %d entries. I can read them and write you a short "
                                          "note about how it went."),
                           qlonglong(count))
                     : L10n::string(QStringLiteral(
                           "Once a week has at least two entries, a reflection can be written for it.")));
        m_writeButton->setVisible(canWrite);
        ProminentTint::apply(*m_writeButton, StyleEnvironment::isDark(this));
        rows.append(m_emptyState);
    }
    placeRows(rows);
}

// Makes the column hold exactly these rows in this order, with the stretch after them. Expects the
// list from refreshReadingCard, which has already hidden the rows it gave up.
void ReflectionView::placeRows(const QList<QWidget*>& rows)
{
    // When the rows are the same only their content has changed, and the layout is left as it is.
    if (readingRows() == rows) {
        return;
    }
    // These two are kept for later use, so here they are only taken out and hidden. Removing a
    // widget that is not in the layout does nothing.
    for (QWidget* row : {static_cast<QWidget*>(m_errorLine), m_emptyState}) {
        if (!rows.contains(row)) {
            m_column->removeWidget(row);
            row->hide();
        }
    }
    // Loops over a list made beforehand, so removing items from the column does not upset it.
    // Taking a widget out of a layout neither hides nor deletes it.
    for (QWidget* row : readingRows()) {
        m_column->removeWidget(row);
    }
    for (qsizetype index = 0; index < rows.size(); ++index) {
        // Inserting by index puts the first row at 0 and the next at 1, and pushes the stretch
        // down each time.
        m_column->insertWidget(int(index), rows.at(index));
        rows.at(index)->show();
    }
}

QList<QWidget*> ReflectionView::readingRows() const
{
    QList<QWidget*> rows;
    for (int index = 0; index < m_column->count(); ++index) {
        // The stretch is a layout item without a widget, so it is left out of the list.
        if (QWidget* widget = m_column->itemAt(index)->widget()) {
            rows.append(widget);
        }
    }
    return rows;
}

void ReflectionView::refreshFooter()
{
    const std::optional<Reflection> shown = m_controller.shown();
    // Setting the state from code does not emit clicked, so showing the stored value does not
    // write it back as the user's choice.
    m_switch->setChecked(m_controller.autoEnabled());
    m_signedInNote->setVisible(m_controller.signedIn());
    m_needsKey->setVisible(!m_controller.hasAssistant());
    // Both are needed: the week names the file and the store gives the folder it is in.
    m_showInFiles->setVisible(shown && m_model.store());
    m_regenerate->setVisible(shown.has_value());
    // Blocked while any week is being written, not just the one on show, and without an assistant
    // to write it. The button stays visible but disabled.
    m_regenerate->setEnabled(!m_controller.generatingWeek() && m_controller.hasAssistant());
}

QRect ReflectionView::cardArea() const
{
    // The card is laid out directly in this view, so its geometry is already in the coordinates
    // that paintEvent uses.
    return m_card->geometry();
}

void ReflectionView::openSettings()
{
    // The sheet goes first, so the settings window is not left behind it.
    m_controller.setPresented(false);
    // The key is set on General, in the Advanced section.
    m_model.advancedSettings().revealOnItsTab();
    // Comes last, after the section has been asked for, so the request to open follows the choice
    // of what to show.
    m_model.raiseSettingsOpenRequest();
}

void ReflectionView::showInFiles()
{
    const std::optional<Reflection> shown = m_controller.shown();
    const std::shared_ptr<EntryStore>& store = m_model.store();
    // Checked again although the button is hidden in these cases: its visibility dates from the
    // last refresh, and the state may have changed since.
    if (!shown || !store) {
        return;
    }
    // Asked for even when the file is missing: the file manager then shows
    // the folder.
    FileManager::showItems({ReflectionStore(store->rootURL()).markdownURL(shown->id)});
}

// Writes the week on show again, whichever it is, not the latest one. Does nothing when no
// reflection is shown.
void ReflectionView::regenerate()
{
    if (const std::optional<Reflection> shown = m_controller.shown()) {
        m_controller.generate(shown->id);
    }
}

void ReflectionView::writeLastWeek()
{
    // Asked at the click and not remembered from the last refresh, so the answer is current even
    // when a new week has just begun.
    if (const std::optional<QString> week = m_controller.lastCompleteWeek()) {
        m_controller.generate(*week);
    }
}

void ReflectionView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Done at the first showing and only once. In the constructor window() could still be this
    // view itself, before it is placed in its sheet.
    if (!m_shown) {
        m_shown = true;
        m_keeper.attach(window());
    }
}

void ReflectionView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        // The tint depends on whether the view is dark. A refresh sets it only when the empty
        // state applies, so a change of scheme has to set it again here.
        ProminentTint::apply(*m_writeButton, StyleEnvironment::isDark(this));
    }
}

// Paints the sheet's ground, then the card's background and border where the card widget lies. A
// parent is painted before its children, so the rows appear on top of this.
void ReflectionView::paintEvent(QPaintEvent*)
{
    const bool dark = StyleEnvironment::isDark(this);
    QPainter painter(this);
    painter.fillRect(rect(), Palette::paperDeep().resolve(dark));
    const QRectF card(cardArea());
    PaperCard::paintBackground(painter, card, cardLook(), dark);
    PaperCard::paintBorder(painter, card, cardLook(), dark);
}

} // namespace jg
