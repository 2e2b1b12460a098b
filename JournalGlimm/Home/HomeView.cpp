/*
 * Builds the home page from its parts and keeps them in step with the model. Model signals arm a
 * zero-interval timer, so a burst of changes ends in one refresh(), which reads the clock,
 * recorder, settings and entries and hands the results to the parts. The notices are brought up to
 * date first, because they decide whether the welcome shows, and placeRows() comes last, because
 * row heights follow from the new content. showPanel() swaps the idle and recording panels, of
 * which one at a time is current. The glows behind the rows are painted directly at first and
 * copied from a cached picture after that.
 */
#include "JournalGlimm/Home/HomeView.h"

#include "JournalCore/Entries/CalendarContext.h"
#include "JournalCore/Insights/Insights.h"
#include "JournalGlimm/Foundation/Announcer.h"
#include "JournalGlimm/Foundation/ModelClock.h"
#include "JournalGlimm/Home/HomeDayHeader.h"
#include "JournalGlimm/Home/HomeDozing.h"
#include "JournalGlimm/Home/HomeFonts.h"
#include "JournalGlimm/Home/HomeHint.h"
#include "JournalGlimm/Home/HomeNoticeCard.h"
#include "JournalGlimm/Home/HomeText.h"
#include "JournalGlimm/Home/IdlePanel.h"
#include "JournalGlimm/Home/RecordArea.h"
#include "JournalGlimm/Home/RecordButton.h"
#include "JournalGlimm/Home/RecordingPanel.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/EntryList.h"
#include "JournalGlimm/Recording/RecordingSession.h"
#include "JournalGlimm/Reflections/ReflectionsController.h"
#include "JournalGlimm/Reflections/WeekReflectionCard.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Style/DailyPrompt.h"
#include "JournalGlimm/Style/Fade.h"
#include "JournalGlimm/Style/Motion.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"

#include <algorithm>
#include <cmath>
#include <QEvent>
#include <QHideEvent>
#include <QMessageBox>
#include <QPainter>
#include <QPaintEvent>
#include <QPushButton>
#include <QRadialGradient>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace jg {

namespace {

// A paused recording still counts, a finishing one does not: once the recorder starts to finish,
// the idle panel returns and an open discard question is closed.
bool isRecording(RecorderStatus::State state)
{
    return state == RecorderStatus::State::recording || state == RecorderStatus::State::paused;
}

// Listening and paused follow the recorder; otherwise resting while drowsy,
// else idle.
GlimmState glimmStateFor(RecorderStatus::State state, bool drowsy)
{
    switch (state) {
    case RecorderStatus::State::recording:
        return GlimmState::listening;
    case RecorderStatus::State::paused:
        return GlimmState::paused;
    // Finishing has no look of its own and goes through the drowsy check like idle.
    case RecorderStatus::State::idle:
    case RecorderStatus::State::finishing:
        break;
    }
    return drowsy ? GlimmState::resting : GlimmState::idle;
}

// Rounded in one place, so the heights summed to decide on scrolling and the rows placed
// afterwards use the same whole number of pixels.
int recordRowHeight()
{
    return int(std::lround(RecordArea::footprint));
}

// Filling the square around the circle is enough: from the radius outwards the gradient stays at
// its last stop, which is fully transparent, so the corners add nothing.
void paintGlow(QPainter& painter, const QPointF& center, double radius, const QColor& color, double strength)
{
    QRadialGradient gradient(center, radius);
    gradient.setColorAt(0, Palette::withOpacity(color, strength));
    gradient.setColorAt(1, Palette::withOpacity(color, 0));
    painter.fillRect(QRectF(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius), gradient);
}

} // namespace

// MARK: - Decisions

std::optional<double> HomeView::glowStrength(DecorationLevel decoration, bool dark)
{
    // Calm scales the base of the appearance: 0.6 * 0.18 = 0.108 in light, 0.6 * 0.12 = 0.072 in
    // dark.
    const double base = dark ? darkGlow : lightGlow;
    switch (decoration) {
    case DecorationLevel::playful:
        return base;
    case DecorationLevel::calm:
        return calmShare * base;
    case DecorationLevel::minimal:
        break;
    }
    // No value, rather than zero, lets paintEvent() skip the painting and drop its picture.
    return std::nullopt;
}

std::optional<GlimmCharacter> HomeView::stageCompanion(const HomeContext& home)
{
    const AppSettings& settings = home.settings;
    // A running recording keeps its listener on the stage whatever else holds.
    if (isRecording(home.recording.status().state())) {
        return settings.visibleCompanion();
    }
    // Reached while idle or finishing. With the composer open, a companion that stayed for a
    // running recording therefore leaves once that recording ends.
    if (settings.decorationInEffect() == DecorationLevel::minimal || home.actions.showingComposer()) {
        return std::nullopt;
    }
    return settings.visibleCompanion();
}

QList<Entry> HomeView::todayEntries(const QList<Entry>& entries, const QDateTime& now,
                                    const QTimeZone& timeZone)
{
    // Dated all at once: a zone conversion per entry took a frame or more
    // of the window's thread at 50,000 entries.
    const CalendarContext calendar{timeZone};
    // Taken from the same calendar as the entries' dates, so both sides of the comparison below
    // use one time zone.
    const QDate today = calendar.date(now);
    // Holds one date per entry in the order of the entries, deleted ones included, so a single
    // position indexes both lists.
    const QList<QDate> dates = Insights::creationDates(entries, calendar);
    QList<Entry> found;
    for (qsizetype at = 0; at < entries.size(); ++at) {
        if (!entries.at(at).deleted && dates.at(at) == today) {
            found.append(entries.at(at));
        }
    }
    // Stable, so entries created at the same moment keep their order in the library and do not
    // trade places between refreshes.
    std::stable_sort(found.begin(), found.end(),
                     [](const Entry& a, const Entry& b) { return a.createdAt > b.createdAt; });
    return found;
}

// MARK: - The page

void HomeView::focusRecordButton()
{
    m_recordArea->button()->face()->setFocus(Qt::OtherFocusReason);
}

RecordArea* HomeView::makeRecordArea(const HomeContext& home, const RecordArea::Inputs& inputs,
                                     QWidget* parent)
{
    return new RecordArea(home.recording.recorder(), home.clock, home.settings, home.recordingActions,
                          home.actions.preferredColorScheme, inputs, parent);
}

// The content starts without a parent and passes to the scroll area in setWidget(); the day header
// and prompt get theirs when the layout adds them. Initialisers run in the order the class
// declares the members, so m_content has to stay declared before the widgets built on it. The
// dozing check keeps a reference to the recorder's status, which must outlive it.
HomeView::HomeView(const HomeContext& home, QWidget* parent)
    : QWidget(parent), m_home(home),
      m_dozing(new HomeDozing(
          home.clock.shared_from_this(),
          [&recorder = home.recording.status()] { return recorder.state() == RecorderStatus::State::idle; },
          this)),
      m_scroll(new QScrollArea(this)), m_content(new QWidget), m_headerGroup(new QWidget(m_content)),
      m_dayHeader(new HomeDayHeader({home.clock.now(), false, true})),
      m_prompt(new HomeText(Palette::inkSoft(), HomeFonts::prompt())),
      m_recordArea(makeRecordArea(home, {}, m_content)), m_notices(new HomeNotices(home, m_content))
{
    // The glows behind show through; the page sizes the content itself.
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setWidget(m_content);
    // Has to follow setWidget(), which turns the background fill of its widget on; set any
    // earlier, this would be undone and the content would cover the glows.
    m_content->setAutoFillBackground(false);
    // A row that asks for another height asks the content, not the page.
    m_content->installEventFilter(this);

    // Pointer movement anywhere over the page, children included, is a sign
    // of the user; it reaches the page as hover moves.
    setAttribute(Qt::WA_Hover);
    // Without tracking, mouse moves arrive only while a button is held down.
    setMouseTracking(true);

    auto* header = new QVBoxLayout(m_headerGroup);
    header->setContentsMargins(0, headerTopInset, 0, 0);
    header->setSpacing(headerSpacing);
    header->addWidget(m_dayHeader, 0, Qt::AlignHCenter);
    // Added without an alignment, so the prompt gets the full width to wrap in. Its height for
    // that width passes through this layout to the header group, where placeRows() asks for it.
    header->addWidget(m_prompt);

    // Front to back: notices, panels, the record area (whose mascot and
    // bubble may reach over the header), the header.
    m_headerGroup->lower();
    // Places the rows at once, so the header group, record area and notices must exist by now. The
    // panel already suits the recorder, which may be running when the page is made, so the first
    // refresh() normally has nothing to swap.
    showPanel(isRecording(home.recording.status().state()), false);
    m_notices->raise();

    m_refresh.setSingleShot(true);
    m_refresh.setInterval(0);
    connect(&m_refresh, &QTimer::timeout, this, &HomeView::refresh);
    const auto later = [this] {
        m_refresh.start();
    };
    // The recorder and a refused start have handlers of their own because part of their work
    // cannot wait for the timer: closing a stale question, and bringing the notice into view.
    connect(&home.recording.status(), &RecorderStatus::stateChanged, this, &HomeView::recorderStateChanged);
    connect(&home.recording, &RecordingSession::startRefused, this, &HomeView::revealStartNotice);
    connect(&home.entryList, &EntryList::entriesChanged, this, later);
    connect(&home.entryList, &EntryList::isLoadedChanged, this, later);
    home.actions.followShowingComposer(this, later);
    connect(&home.settings, &AppSettings::decorationInEffectChanged, this, later);
    connect(&home.settings, &AppSettings::visibleCompanionChanged, this, later);
    connect(m_notices, &HomeNotices::shownChanged, this, later);
    connect(&home.reflections, &ReflectionsController::homeCardChanged, this, later);
    connect(m_dozing, &HomeDozing::drowsyChanged, this, later);
    // Called directly, so the page has its texts and geometry before it is first shown.
    refresh();
}

HomeView::~HomeView()
{
    // As a child, the box would otherwise be deleted by the base class, after the members of this
    // class are gone. The guarded pointer is null if the box has already closed.
    if (m_discardConfirmation) {
        delete m_discardConfirmation;
    }
}

bool HomeView::drowsy() const
{
    return m_dozing->drowsy();
}

// Read live from the recorder, so it can be ahead of the mascot on the stage until a waiting
// refresh has run.
GlimmState HomeView::glimmState() const
{
    return glimmStateFor(m_home.recording.status().state(), m_dozing->drowsy());
}

std::optional<GlimmCharacter> HomeView::stageCompanion() const
{
    return stageCompanion(m_home);
}

std::optional<double> HomeView::shownGlowStrength() const
{
    return glowStrength(m_home.settings.decorationInEffect(), StyleEnvironment::isDark(this));
}

void HomeView::refresh()
{
    // A direct call also does the work of a refresh that is still waiting.
    m_refresh.stop();
    // One time for the whole page.
    const QDateTime now = m_home.clock.now();
    const QTimeZone timeZone = QTimeZone::systemTimeZone();
    const RecorderStatus::State state = m_home.recording.status().state();
    const bool recording = isRecording(state);
    const DecorationLevel decoration = m_home.settings.decorationInEffect();
    const QList<Entry> entries = m_home.entryList.entries();
    const QList<Entry> today = todayEntries(entries, now, timeZone);

    // The notices decide the welcome: they must be current first.
    m_notices->refresh();
    const std::optional<GlimmCharacter> companion = stageCompanion(m_home);
    // A library that is not loaded yet looks empty too; without the isLoaded() check the welcome
    // could flash up before existing entries arrive. The test is on the whole list, not on today's
    // entries, so a day without entries does not bring the welcome back.
    m_showsBubble =
        m_home.entryList.isLoaded() && entries.isEmpty() && !recording && !m_notices->showsAnyNotice();

    // What the page shows when it appears comes without motion.
    const bool animated = m_refreshedOnce;
    m_refreshedOnce = true;
    m_dayHeader->setInputs({now, !today.isEmpty(), decoration != DecorationLevel::minimal}, animated);
    m_prompt->setText(DailyPrompt::prompt(now, timeZone));
    // The welcome appears in one place: in the mascot's bubble if there is a companion, otherwise
    // as a line in the idle panel. With an empty, loaded library, no notices and the composer
    // open, the companion is none, so the record area gets false and the idle panel gets true.
    m_recordArea->setInputs({glimmStateFor(state, m_dozing->drowsy()), companion, decoration,
                             m_showsBubble && companion.has_value()});
    // Pausing and resuming keep the same panel, as both states count as recording. The swap comes
    // before the inputs below, so a newly made idle panel is filled in the same pass.
    if (recording != m_showsRecordingPanel) {
        showPanel(recording, animated);
    }
    if (m_idlePanel) {
        m_idlePanel->setInputs(
            {today, m_showsBubble && !companion.has_value(), m_home.reflections.homeCard().has_value()});
        refreshReflectionCard();
    }
    // The parts hold their new content by now, and the heights measured here follow from it.
    placeRows();
    update();
}

void HomeView::refreshReflectionCard()
{
    // Without a value the card keeps its last one while the panel fades the
    // slot out, and takes the next value when there is one.
    const std::optional<ReflectionsController::HomeCard>& card = m_home.reflections.homeCard();
    if (!card) {
        return;
    }
    QWidget* slot = m_idlePanel->reflectionSlot();
    // The card is looked up rather than remembered, because each new idle panel brings an empty
    // slot: the search finds nothing there and a card is made for that panel.
    if (auto* shown = slot->findChild<WeekReflectionCard*>(QString(), Qt::FindDirectChildrenOnly)) {
        shown->setCard(*card);
        return;
    }
    auto* made = new WeekReflectionCard(m_home.reflections, m_home.settings, m_home.clock, *card, slot);
    slot->layout()->addWidget(made);
    slot->layout()->setAlignment(made, Qt::AlignHCenter);
}

void HomeView::recorderStateChanged()
{
    // A change of the recorder counts as a sign of the user, so the wait for dozing starts over
    // when a recording ends.
    m_dozing->noteActivity();
    // A question about a recording that has ended has no answer left.
    if (m_discardConfirmation && !isRecording(m_home.recording.status().state())) {
        // Closes the box without a click on either button, so the discard action does not run.
        m_discardConfirmation->reject();
    }
    m_refresh.start();
}

void HomeView::revealStartNotice(RecordingSession::StartNotice notice)
{
    // Done now rather than by the timer: the card for this refusal has to exist and have its place
    // before the page can scroll to it.
    refresh();
    const HomeNotices::Slot slot = notice == RecordingSession::StartNotice::microphone
                                       ? HomeNotices::Slot::microphone
                                       : HomeNotices::Slot::recordingError;
    HomeNoticeCard* card = m_notices->card(slot);
    if (card == nullptr) {
        return;
    }
    m_scroll->ensureWidgetVisible(card, 0, HomeNotices::spacing);
    Announcer::shared().announce(card->content().message);
}

void HomeView::showPanel(bool recording, bool animated)
{
    m_showsRecordingPanel = recording;
    // The leaving panel and its fade are noted before the members are overwritten. At the first
    // call both are null and nothing leaves.
    QWidget* leaving = recording ? static_cast<QWidget*>(m_idlePanel) : m_recordingPanel;
    Fade* leavingFade = m_panelFade;
    QWidget* coming = nullptr;
    if (recording) {
        m_recordingPanel = new RecordingPanel(
            m_home.recording, m_home.clock, m_home.recordingActions, new HomeHint(m_home),
            [this] { confirmDiscard(); }, m_content);
        // The old panel may still be fading out, but once its pointer is dropped placeRows() no
        // longer moves it and refresh() no longer feeds it.
        m_idlePanel = nullptr;
        coming = m_recordingPanel;
    } else {
        m_idlePanel = new IdlePanel(m_home, {}, m_content);
        m_recordingPanel = nullptr;
        coming = m_idlePanel;
    }
    coming->hide();
    // A new child starts on top of its siblings; this puts it back behind the notices and leaves
    // it in front of the record area.
    coming->stackUnder(m_notices);
    placeRows();
    // Each panel has its own fade, so a quick start and stop can leave more than one old panel
    // fading without disturbing the one coming in.
    m_panelFade = new Fade(coming, Motion::stageFade, QEasingCurve::InOutQuad);
    m_panelFade->setShown(true, animated);
    if (leaving && leavingFade) {
        // The leaving panel keeps drawing live while it fades, then goes.
        connect(leavingFade, &Fade::hidden, leaving, &QObject::deleteLater);
        // The connection is made first, so that the signal cannot be missed however soon the fade
        // reports it.
        leavingFade->setShown(false, animated);
    }
}

void HomeView::confirmDiscard()
{
    // One question at a time. The box deletes itself on closing, which clears the guarded pointer,
    // so the question can be asked again later.
    if (m_discardConfirmation) {
        return;
    }
    auto* box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Together with open() this blocks input to the window but not the event loop: the recording
    // goes on behind the question and may end before it is answered.
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setText(L10n::string(QStringLiteral("Discard this recording?")));
    box->setInformativeText(L10n::string(QStringLiteral("Nothing will be saved.")));
    QPushButton* discard =
        box->addButton(L10n::string(QStringLiteral("Discard")), QMessageBox::DestructiveRole);
    QPushButton* keep =
        box->addButton(L10n::string(QStringLiteral("Keep Recording")), QMessageBox::RejectRole);
    // Return and Escape both keep the recording; throwing it away takes a deliberate choice of the
    // other button.
    box->setDefaultButton(keep);
    box->setEscapeButton(keep);
    connect(box, &QMessageBox::buttonClicked, this, [this, discard](QAbstractButton* clicked) {
        if (clicked == discard && m_home.recordingActions.discard) {
            m_home.recordingActions.discard();
        }
    });
    m_discardConfirmation = box;
    box->open();
}

// MARK: - Layout and drawing

QSize HomeView::sizeHint() const
{
    return {760, 680};
}

// placeRows() sets this policy on every pass, so it doubles as the record of whether the last
// layout scrolled.
bool HomeView::scrolls() const
{
    return m_scroll->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
}

// Decides in this order: the heights at full width, whether the idle panel's slot must shrink,
// whether the rows must scroll, and only then the positions. Each decision uses the result of the
// one before.
void HomeView::placeRows()
{
    // The rows whose height follows the width, at the content's width.
    struct Heights {
        int inner = 0;
        int header = 0;
        int slot = panelSlotHeight;
        int notices = 0;
        int rows() const { return header + recordRowHeight() + slot + notices; }
    };
    const auto heightsAt = [this](int contentWidth, bool compact) {
        Heights heights;
        // A page 760 wide leaves 760 - 2 * 32 = 696 for the rows; one narrower than both insets
        // gives zero, not a negative width.
        heights.inner = std::max(0, contentWidth - 2 * sideInset);
        heights.header = m_headerGroup->heightForWidth(heights.inner);
        heights.notices = m_notices->showsAnyNotice() ? m_notices->heightForWidth(heights.inner) : 0;
        if (compact) {
            heights.slot = idlePanelHeight(heights.inner);
        }
        return heights;
    };
    // What floats over the page's foot needs the rows to end above it; the
    // space below them makes that room where the page has it to spare.
    const int reserve = contentsMargins().bottom();
    // Without a reserve this is 12 + 12 = 24. A bottom margin of 60 raises it to 60, and the space
    // below the rows becomes 60 - 12 = 48.
    const int foot = std::max(verticalInset + spaceBelow, reserve);
    const auto overflows = [&](const Heights& heights) {
        // The same sum as the least content height further down, so when nothing overflows the
        // content is exactly as high as the page.
        return verticalInset + heights.rows() + spaceAboveRecordArea + foot > height();
    };
    // A page too short for its notices gives them the room the idle panel's
    // slot holds below its content, so the first one stays in sight.
    // Only the slot differs when compact: the heights at the full width are
    // measured once and serve the rows too unless a scroll bar narrows them.
    Heights atWidth = heightsAt(width(), false);
    // Only the idle panel can give up room; the recording panel keeps the whole slot, and a short
    // page then scrolls.
    const bool compact = m_idlePanel != nullptr && m_notices->showsAnyNotice() && overflows(atWidth);
    if (compact) {
        atWidth.slot = idlePanelHeight(atWidth.inner);
    }
    const bool scrolling = overflows(atWidth);

    int contentWidth = width();
    int viewportHeight = height();
    int below = foot - verticalInset;
    if (scrolling) {
        // The rows keep their least spacing and run on below the viewport,
        // which ends where the reserved room begins.
        contentWidth -= m_scroll->verticalScrollBar()->sizeHint().width();
        viewportHeight = std::max(0, height() - reserve);
        // The viewport already ends above the reserved room, so the content needs no more than the
        // least space here.
        below = spaceBelow;
    }
    m_scroll->setVerticalScrollBarPolicy(scrolling ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_scroll->setGeometry(0, 0, width(), viewportHeight);

    // The scroll bar narrows the rows and text may wrap into more lines, so they are measured
    // again. The decision to scroll is not taken again, which keeps the layout from flipping
    // between two states.
    const Heights heights = scrolling ? heightsAt(contentWidth, compact) : atWidth;
    const int least = 2 * verticalInset + heights.rows() + spaceAboveRecordArea + below;
    const int contentHeight = scrolling ? least : std::max(viewportHeight, least);
    m_content->resize(contentWidth, contentHeight);
    // The two flexible spaces share what is left evenly, each keeping its least.
    const int free = contentHeight - 2 * verticalInset - heights.rows();
    // With 200 free and 12 needed below, 100 goes above and 100 stays below. With 120 needed
    // below, min(100, 80) gives 80 above. With 70 free and 12 below, half would be 35, so the
    // least of 56 applies and 14 remain.
    const int above = std::max(spaceAboveRecordArea, std::min(free / 2, free - below));

    const int inner = heights.inner;
    const int headerHeight = heights.header;
    const int recordHeight = recordRowHeight();
    const int noticesHeight = heights.notices;
    Rows rows;
    int y = verticalInset;
    rows.header = QRect(sideInset, y, inner, headerHeight);
    y += headerHeight + above;
    rows.recordRow = QRect(sideInset, y, inner, recordHeight);
    y += recordHeight;
    rows.panelSlot = QRect(sideInset, y, inner, heights.slot);
    y += heights.slot;
    rows.notices = QRect(sideInset, y, inner, noticesHeight);
    m_rows = rows;

    m_headerGroup->setGeometry(rows.header);
    // The record area is placed by its button, not by its edges: subtracting the button's position
    // inside the area gives the top left corner. The rest of the area may reach beyond the row.
    const QPointF buttonCenter(contentWidth / 2.0, rows.recordRow.top() + RecordArea::footprint / 2);
    m_recordArea->setGeometry(
        QRect((buttonCenter - RecordArea::buttonCenter).toPoint(), RecordArea::areaSize));
    if (m_idlePanel) {
        m_idlePanel->setGeometry(rows.panelSlot);
    }
    if (m_recordingPanel) {
        // The wave reaches a little above the slot.
        m_recordingPanel->setGeometry(rows.panelSlot.adjusted(0, -RecordingPanel::waveOverlap, 0, 0));
    }
    m_notices->setGeometry(rows.notices);
}

// Needs an idle panel; placeRows() calls it only when there is one. Content of 90 shrinks the slot
// from 214 to 90 and frees 124, while content of 250 still gets 214.
int HomeView::idlePanelHeight(int width) const
{
    const QLayout* column = m_idlePanel->layout();
    const int content =
        column->hasHeightForWidth() ? column->totalHeightForWidth(width) : column->totalSizeHint().height();
    return std::min(panelSlotHeight, content);
}

bool HomeView::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::HoverLeave:
        // A time stamp only: the page is not drawn again (QWidget would
        // repaint on entering and leaving) unless a doze ends.
        m_dozing->noteActivity();
        return true;
    case QEvent::MouseMove:
        m_dozing->noteActivity();
        break;
    // The bottom contents margin is the reserve that placeRows() works with, so a change of
    // margins moves the rows just as a layout request does.
    case QEvent::LayoutRequest:
    case QEvent::ContentsRectChange:
        placeRows();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool HomeView::eventFilter(QObject* watched, QEvent* event)
{
    // The content has no layout of its own to answer the request. The event is only observed here
    // and still reaches the content.
    if (watched == m_content && event->type() == QEvent::LayoutRequest) {
        placeRows();
    }
    return QWidget::eventFilter(watched, event);
}

void HomeView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeRows();
}

QImage HomeView::paintedGlows(double strength, bool dark) const
{
    const qreal ratio = devicePixelRatioF();
    // Sized in device pixels: a page of 760 by 680 at a ratio of 2 gives 1520 by 1360. With the
    // ratio set on the image, the painting below stays in the page's own units.
    QImage glows(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    glows.setDevicePixelRatio(ratio);
    // A new image holds undefined pixels, and the glows cover only part of it.
    glows.fill(Qt::transparent);
    QPainter painter(&glows);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF center = QRectF(rect()).center();
    // Must paint the same as the direct path in paintEvent(), or the glows would change visibly at
    // the second paint.
    paintGlow(painter, center, accentGlowRadius, Palette::accent().resolve(dark), strength);
    paintGlow(painter, center + warmGlowOffset, warmGlowRadius, Palette::warm().resolve(dark),
              warmGlowShare * strength);
    return glows;
}

void HomeView::paintEvent(QPaintEvent* event)
{
    const std::optional<double> strength = shownGlowStrength();
    if (!strength) {
        // The look is kept, so if the same glows come back their picture is made at the first
        // paint.
        m_glows = QImage();
        return;
    }
    QPainter painter(this);
    const bool dark = StyleEnvironment::isDark(this);
    // Holds every value the picture depends on. Anything new that affects the glows belongs here
    // as well, or an outdated picture would go on being drawn.
    const GlowPicture look{size(),
                           devicePixelRatioF(),
                           dark,
                           *strength,
                           Palette::accent().resolve(dark).rgba(),
                           Palette::warm().resolve(dark).rgba()};
    // While the page is being resized each new size is a new look, so those paints come through
    // here and no picture is made for a size that is about to change.
    if (look != m_glowLook) {
        m_glowLook = look;
        m_glows = QImage();
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF center = QRectF(rect()).center();
        paintGlow(painter, center, accentGlowRadius, Palette::accent().resolve(dark), *strength);
        paintGlow(painter, center + warmGlowOffset, warmGlowRadius, Palette::warm().resolve(dark),
                  warmGlowShare * *strength);
        return;
    }
    if (m_glows.isNull()) {
        m_glows = paintedGlows(*strength, dark);
    }
    const QRect area = event->rect();
    const qreal ratio = m_glows.devicePixelRatio();
    // The target is in the page's units and the source in the picture's pixels: at a ratio of 2,
    // the area 100 by 50 at (10, 20) is read from 200 by 100 at (20, 40).
    painter.drawImage(
        area, m_glows,
        QRectF(area.x() * ratio, area.y() * ratio, area.width() * ratio, area.height() * ratio));
}

void HomeView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_glows = QImage();
    // Clearing the look as well sends the first paint after the page returns down the direct path.
    m_glowLook = {};
}

} // namespace jg
