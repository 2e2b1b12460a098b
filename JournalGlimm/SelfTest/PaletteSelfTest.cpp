/*
 * Drives the command palette of the running app through a scripted session and reports what it
 * finds as pass or fail checks. PaletteSelfTest::run builds a PaletteRun, whose run() awaits the
 * steps one after another: a step opens the palette, sets a query, reads the resulting rows, runs
 * one and, after a pause, compares the model with what that row should have done. Palettes are
 * held through QPointer, since the view model can go away during any wait, and are tested again
 * after one. The keyboard step records whether the window is active and later steps read that, so
 * the order of the steps matters.
 */
#include "JournalGlimm/SelfTest/PaletteSelfTest.h"

#include "JournalGlimm/CommandPalette/CommandPaletteView.h"
#include "JournalGlimm/CommandPalette/CommandPaletteViewModel.h"
#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/SelfTest/PaletteHeartbeat.h"
#include "JournalGlimm/SelfTest/PaletteResultChecks.h"
#include "JournalGlimm/SelfTest/PaletteTiming.h"
#include "JournalGlimm/SelfTest/SelfTestRun.h"
#include "JournalGlimm/Sidebar/EntryFilter.h"

#include <algorithm>
#include <chrono>
#include <QApplication>
#include <QCoroFuture>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <QWindow>

namespace jg {

namespace {

using PalettePointer = QPointer<CommandPaletteViewModel>;
using Command = CommandPaletteCommand;
using SteadyClock = std::chrono::steady_clock;

// `code` is what callers pass to sendKey(), and the other three fields are what it sends. The text
// is decoded as Latin-1. A code without a row here sends nothing.
struct SyntheticKey {
    int code;
    int key;
    const char* text;
    Qt::KeyboardModifiers modifiers;
};

// The codes the scenario's steps are written in, as Qt keys; Ctrl plays
// the part of the Command key.
const SyntheticKey syntheticKeys[] = {
    {125, Qt::Key_Down, "", Qt::NoModifier},      {126, Qt::Key_Up, "", Qt::NoModifier},
    {53, Qt::Key_Escape, "\x1b", Qt::NoModifier}, {40, Qt::Key_K, "k", Qt::ControlModifier},
    {36, Qt::Key_Return, "\r", Qt::NoModifier},
};

// These are values of SyntheticKey::code, not Qt keys: downArrow is 125, which the table above
// turns into Qt::Key_Down. A new constant needs a row there as well.
constexpr int downArrow = 125;
constexpr int upArrow = 126;
constexpr int escape = 53;
constexpr int commandK = 40;
constexpr int returnKey = 36;

// checkTyping() enters these one character at a time, which makes 14 + 4 + 5 = 23 keystrokes.
const QStringList typingPhrases{QStringLiteral("coffee morning"), QStringLiteral("zzzz"),
                                QStringLiteral("#work")};

// Takes the class name from the meta-object, so a class without Q_OBJECT shows up under its
// nearest base that has it. Null gives "none".
QString typeName(const QObject* object)
{
    return object != nullptr ? QString::fromLatin1(object->metaObject()->className())
                             : QStringLiteral("none");
}

// Asking for winId() creates the native window if there is none yet, so this is more than a plain
// read. A null window gives "-1".
QString windowNumber(QWidget* window)
{
    return window != nullptr ? QString::number(qulonglong(window->winId())) : QStringLiteral("-1");
}

// "recent[5] actions[14]"
QString describe(const CommandPaletteViewModel* palette)
{
    // Groups keep the palette's own order. A null palette gives an empty string, so labels can be
    // built after the palette has gone.
    QStringList parts;
    if (palette != nullptr) {
        for (const CommandPaletteGroup& group : palette->groups()) {
            parts.append(QStringLiteral("%1[%2]")
                             .arg(CommandPaletteGroup::rawValue(group.kind))
                             .arg(group.items.size()));
        }
    }
    return parts.join(u' ');
}

// Returns a copy, so callers can still read the row after running it has closed the palette. No
// palette and no rows both give nullopt.
std::optional<CommandPaletteItem> firstRow(const CommandPaletteViewModel* palette)
{
    if (palette == nullptr || palette->items().isEmpty()) {
        return std::nullopt;
    }
    return palette->items().first();
}

QString titleOf(const std::optional<CommandPaletteItem>& row)
{
    return row ? row->title : QStringLiteral("none");
}

// A missing row and a row without a detail both come out as an empty string.
QString detailOf(const std::optional<CommandPaletteItem>& row)
{
    return row ? row->detail.value_or(QString()) : QString();
}

// Takes the first match in the order of the rows and returns it as a copy. A null palette and no
// match look the same to the caller, which has to test the result before using it.
std::optional<CommandPaletteItem> firstRowWhere(const CommandPaletteViewModel* palette,
                                                const std::function<bool(const CommandPaletteItem&)>& wanted)
{
    if (palette == nullptr) {
        return std::nullopt;
    }
    const QList<CommandPaletteItem>& items = palette->items();
    const auto found = std::find_if(items.begin(), items.end(), wanted);
    return found != items.end() ? std::optional(*found) : std::nullopt;
}

// Spaces and tabs only: a line break in a title stays part of the query.
QString trimmedOfBlanks(QString text)
{
    const auto blank = [](QChar c) {
        return c == u' ' || c == u'\t';
    };
    // front() and back() need a non-empty string, hence the test before each. Text made of blanks
    // alone is used up by this loop, and the next one then does nothing.
    while (!text.isEmpty() && blank(text.front())) {
        text.remove(0, 1);
    }
    while (!text.isEmpty() && blank(text.back())) {
        text.chop(1);
    }
    return text;
}

// Measured on the steady clock, so a change of the system time can't distort it, and kept as a
// fraction of a millisecond because many of the measured steps can be shorter than one.
double millisecondsSince(SteadyClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

// One pass through the scenario. The steps are coroutines that use `this` and the model after
// every wait, so both must outlive the task returned by run().
class PaletteRun {
public:
    // `options` is taken by value so that its quit callback can be moved into m_run.
    // shared_from_this() requires the model's clock to be owned by a shared_ptr already.
    PaletteRun(AppModel& model, PaletteSelfTest::Options options)
        : m_model(model), m_bringToFront(options.bringToFront),
          m_run({QStringLiteral("self-test-palette: "), model.clock().shared_from_this(),
                 std::move(options.quit)})
    {
    }

    QCoro::Task<> run();

private:
    // Asked anew at each use instead of being stored, because the window can be missing or go away
    // between steps. Callers test for null.
    QWidget* window() const { return m_model.mainWindow(); }
    bool showing() const { return m_model.showingCommandPalette(); }
    // Relies on the model keeping its entries newest first. An empty journal gives nullopt, which
    // also equals an empty selection when the two are compared.
    std::optional<QString> newestID() const
    {
        return m_model.entries().isEmpty() ? std::nullopt : std::optional(m_model.entries().first().id);
    }
    // Searches the window's children at all depths. The result is null while no palette view
    // exists, so it has to be looked up after opening.
    CommandPaletteView* paletteView() const
    {
        return window() != nullptr ? window()->findChild<CommandPaletteView*>() : nullptr;
    }
    bool check(bool passed, const QString& label) { return m_run.check(passed, label); }

    QCoro::Task<PalettePointer> openPalette();
    QCoro::Task<bool> typeQuery(const QString& text, PalettePointer palette);

    QCoro::Task<bool> waitForLibrary();
    QCoro::Task<> checkFocus();
    QCoro::Task<> checkFirstEntry(PalettePointer palette);
    QCoro::Task<> checkYesterday();
    QCoro::Task<> checkTag();
    QCoro::Task<> checkHome();
    QCoro::Task<> checkKeyboard();
    QCoro::Task<> checkCommandK();
    QCoro::Task<> checkReturn();
    QCoro::Task<> checkTrends();
    QCoro::Task<> checkOutsideClick();
    QCoro::Task<> checkSearchAll();
    QCoro::Task<> checkLock();
    void checkResultTable();
    QCoro::Task<> checkQueryBenchmark();
    QCoro::Task<> checkTyping();
    QCoro::Task<> screenshotPose();

    AppModel& m_model;
    bool m_bringToFront;
    SelfTestRun m_run;
    // Whether the main window is the active one, read once at the keyboard
    // step: synthetic keys and clicks reach the palette only then.
    bool m_keyWindow = false;
};

// Gives a step a freshly opened palette. It polls up to 80 times at 0.05 s, about 4 s, for a view
// model that is attached and has its index ready. When the time runs out it returns whatever view
// model is current, which may be null or not ready yet, so callers test the pointer.
QCoro::Task<PalettePointer> PaletteRun::openPalette()
{
    // A palette left open by the step before is closed first, with time to go away, so that this
    // one goes through a real opening.
    if (showing()) {
        m_model.setShowingCommandPalette(false);
        co_await m_run.pause(0.25);
    }
    m_model.setShowingCommandPalette(true);
    for (int attempt = 0; attempt < 80; ++attempt) {
        // The pause comes before the look because the flag has just been set and the event loop
        // needs a turn to act on it.
        co_await m_run.pause(0.05);
        const PalettePointer palette = CommandPaletteViewModel::current();
        if (palette && palette->isAttached() && palette->indexReady()) {
            co_return palette;
        }
    }
    co_return CommandPaletteViewModel::current();
}

// Sets the query and waits until the palette says its results belong to that very text, so rows of
// an earlier query aren't mistaken for the new ones. It gives up after 150 waits of 0.02 s, about
// 3 s. `text` is a reference held across the waits: await the call in the same expression when
// passing a temporary.
QCoro::Task<bool> PaletteRun::typeQuery(const QString& text, PalettePointer palette)
{
    if (!palette) {
        co_return false;
    }
    palette->setQuery(text);
    for (int attempt = 0; attempt < 150; ++attempt) {
        // The pause below lets the palette close, which empties the QPointer, so it is tested in
        // each round.
        if (!palette) {
            co_return false;
        }
        if (palette->resultsQuery() == text) {
            co_return true;
        }
        co_await m_run.pause(0.02);
    }
    co_return false;
}

// Waits up to 100 times 0.1 s, about 10 s, for both the entries and the window, then one more
// second in any case. The result tells about the entries alone, so a true result doesn't promise a
// window.
QCoro::Task<bool> PaletteRun::waitForLibrary()
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (m_model.isLoaded() && window() != nullptr) {
            break;
        }
        co_await m_run.pause(0.1);
    }
    co_await m_run.pause(1);
    co_return m_model.isLoaded();
}

QCoro::Task<> PaletteRun::checkFocus()
{
    // The window's own focus widget stands in when the window is not the
    // active one, as its first responder would.
    const auto focused = [this]() -> QWidget* {
        QWidget* focus = QApplication::focusWidget();
        if (focus == nullptr && window() != nullptr) {
            focus = window()->focusWidget();
        }
        return focus;
    };
    // Having focus somewhere in the palette isn't enough: it must be on the view's own search
    // field, and that must be a QLineEdit.
    const auto inField = [this, &focused] {
        const CommandPaletteView* view = paletteView();
        QWidget* focus = focused();
        return view != nullptr && focus != nullptr && focus == view->field() &&
               qobject_cast<QLineEdit*>(focus);
    };
    // Focus may arrive a little after the palette opens, so a first miss is noted and given one
    // second. The check below looks again and is the one that counts.
    if (!inField()) {
        m_run.say(QStringLiteral("search field not focused yet (first responder %1), checking again in 1 s")
                      .arg(typeName(focused())));
        co_await m_run.pause(1);
    }
    check(inField(),
          QStringLiteral("search field focused on open (first responder %1)").arg(typeName(focused())));
}

// Needs at least one entry, since it takes the first one unasked; run() skips this step for an
// empty journal. The entry is copied because the model's list may change during the waits.
QCoro::Task<> PaletteRun::checkFirstEntry(PalettePointer palette)
{
    const Entry newest = m_model.entries().first();
    // Nine characters can end on a space: "Birthday cake" is cut to "Birthday " and then trimmed
    // to "Birthday". A shorter title is used whole.
    const QString query = trimmedOfBlanks(newest.displayTitle().left(9));
    const bool typed = co_await typeQuery(query, palette);
    const std::optional<CommandPaletteItem> row = firstRow(palette);
    // -1 in the label means that no timing was available.
    const double compute =
        palette && palette->lastTiming() ? palette->lastTiming()->computeMilliseconds : -1.0;
    check(typed && row && row->command == Command{Command::OpenEntry{newest.id}},
          QStringLiteral("'%1' puts the newest entry first (%2; first '%3') in %4 ms")
              .arg(query, describe(palette), titleOf(row), QString::asprintf("%.2f", compute)));
    // Runs the selected row, not `row`, so the check below also depends on the first row being
    // selected once the results are in.
    if (palette) {
        palette->runSelected();
    }
    co_await m_run.pause(0.3);
    check(m_model.selectedID() == newest.id && !showing(),
          QStringLiteral("running it opens the entry (selected %1) and closes the palette")
              .arg(m_model.selectedID().value_or(QStringLiteral("none"))));
}

// The journal decides what is expected. If 'yesterday' leads to the calendar, the day has no
// entries and only the group is checked; if it leads to a day, the date must match and running the
// row must open that day's entry. Any other first row fails.
QCoro::Task<> PaletteRun::checkYesterday()
{
    const PalettePointer palette = co_await openPalette();
    if (!palette) {
        co_return;
    }
    co_await typeQuery(QStringLiteral("yesterday"), palette);
    const CalendarContext calendar = CalendarContext::current();
    // Goes back one calendar day from the start of today: at noon on 21 October this is 20 October
    // 00:00. The row's day is compared with it exactly, time included.
    QDateTime yesterday = calendar.addingDays(calendar.startOfDay(m_model.clock().now()), -1);
    if (!yesterday.isValid()) {
        yesterday = m_model.clock().now();
    }
    const std::optional<CommandPaletteItem> row = firstRow(palette);
    const bool leadsGoTo = palette && !palette->groups().isEmpty() &&
                           palette->groups().first().kind == CommandPaletteGroup::Kind::goTo;
    // get_if gives null for the other kinds of command, so at most one of these two is set. They
    // point into `row`, a local copy, and stay valid after the palette closes.
    const auto* calendarCommand = row ? std::get_if<Command::OpenCalendar>(&row->command.value) : nullptr;
    const auto* dayCommand = row ? std::get_if<Command::GoToDay>(&row->command.value) : nullptr;
    if (calendarCommand != nullptr) {
        check(leadsGoTo,
              QStringLiteral("'yesterday' (no entries) -> '%1' (%2)").arg(titleOf(row), detailOf(row)));
        if (palette) {
            palette->close();
        }
    } else if (dayCommand != nullptr) {
        const QString entryID = dayCommand->entryID;
        check(leadsGoTo && dayCommand->day == yesterday,
              QStringLiteral("'yesterday' -> '%1' (%2)").arg(titleOf(row), detailOf(row)));
        if (palette) {
            palette->runSelected();
        }
        co_await m_run.pause(0.3);
        check(m_model.selectedID() == entryID && !showing(),
              QStringLiteral("running it opens yesterday's first entry"));
    } else {
        check(false, QStringLiteral("'yesterday' gives a date result (got '%1')").arg(titleOf(row)));
    }
}

// Uses the model's first tag. A journal without tags, or a palette that doesn't open, ends the
// step without reporting a check.
QCoro::Task<> PaletteRun::checkTag()
{
    const QStringList tags = m_model.allTags();
    if (tags.isEmpty()) {
        co_return;
    }
    const QString tag = tags.first();
    const PalettePointer palette = co_await openPalette();
    if (!palette) {
        co_return;
    }
    co_await typeQuery(u'#' + tag, palette);
    const std::optional<CommandPaletteItem> row = firstRow(palette);
    check(row && row->command == Command{Command::FilterTag{tag}},
          QStringLiteral("'#%1' -> '%2' (%3)").arg(tag, titleOf(row), detailOf(row)));
    if (palette) {
        palette->runSelected();
    }
    co_await m_run.pause(0.3);
    check(m_model.activeFilter() == EntryFilter::tag(tag) && !showing(),
          QStringLiteral("running it filters the sidebar by #%1").arg(tag));
    // Takes the filter off again so that the later steps work with an unfiltered sidebar.
    m_model.setActiveFilter(std::nullopt);
}

QCoro::Task<> PaletteRun::checkHome()
{
    // An entry is selected first because Home is recognised by an empty selection; starting
    // without one, the last check could pass even if the row did nothing.
    m_model.setSelectedID(newestID());
    co_await m_run.pause(0.3);
    const PalettePointer palette = co_await openPalette();
    if (!palette) {
        co_return;
    }
    co_await typeQuery(QStringLiteral("home"), palette);
    const Command home{Command::Action{PaletteAction::home}};
    const std::optional<CommandPaletteItem> row = firstRow(palette);
    check(row && row->command == home,
          QStringLiteral("'home' -> '%1' first (%2)").arg(titleOf(row), describe(palette)));
    // Looks for Home among all the rows, so running it can still be tested when the ranking check
    // above has failed.
    const std::optional<CommandPaletteItem> homeRow =
        firstRowWhere(palette, [&home](const CommandPaletteItem& item) { return item.command == home; });
    if (homeRow && palette) {
        palette->run(*homeRow);
    }
    co_await m_run.pause(0.3);
    check(!m_model.selectedID() && !m_model.showingCalendar() && !showing(),
          QStringLiteral("running it goes Home and closes the palette"));
}

// Tests moving down, moving up and closing, with three checks on either path: real key events when
// the window is active, calls on the view model otherwise.
QCoro::Task<> PaletteRun::checkKeyboard()
{
    // Read before the palette opens and not again. checkCommandK(), checkReturn() and
    // checkOutsideClick() use this value, so they must come after this step; before it the field
    // is false.
    m_keyWindow = QGuiApplication::applicationState() == Qt::ApplicationActive && window() != nullptr &&
                  QApplication::activeWindow() == window();
    const PalettePointer palette = co_await openPalette();
    if (!palette || window() == nullptr) {
        co_return;
    }
    // A copy of the rows as they are on opening. The selected ids are compared with it after the
    // moves.
    const QList<CommandPaletteItem> items = palette->items();
    const auto selectedTitle = [&palette] {
        const std::optional<CommandPaletteItem> selected = palette ? palette->selectedItem() : std::nullopt;
        return selected ? selected->title : QStringLiteral("none");
    };
    // With fewer than two rows there is nothing to move to, and this is false.
    const auto secondSelected = [&palette, &items] {
        return palette && items.size() >= 2 && palette->selectedID() == items[1].id;
    };
    // No rows and no selection count as the first row selected.
    const auto firstSelected = [&palette, &items] {
        if (!palette) {
            return false;
        }
        return items.isEmpty() ? !palette->selectedID().has_value()
                               : palette->selectedID() == items.first().id;
    };
    if (m_keyWindow) {
        PaletteSelfTest::sendKey(downArrow, window());
        co_await m_run.pause(0.15);
        check(secondSelected(),
              QStringLiteral("down arrow selects the second row ('%1')").arg(selectedTitle()));
        PaletteSelfTest::sendKey(upArrow, window());
        co_await m_run.pause(0.15);
        check(firstSelected(), QStringLiteral("up arrow goes back to the first row"));
        PaletteSelfTest::sendKey(escape, window());
        co_await m_run.pause(0.3);
        check(!showing(), QStringLiteral("Esc closes the palette"));
    } else {
        m_run.say(QStringLiteral("window not key: keyboard paths through the view model"));
        palette->move(1);
        check(secondSelected(), QStringLiteral("move(1) selects the second row"));
        // Tested again because the code just called may have closed the palette. A palette that is
        // gone also makes firstSelected() false.
        if (palette) {
            palette->move(-1);
        }
        check(firstSelected(), QStringLiteral("move(-1) goes back to the first row"));
        if (palette) {
            palette->close();
        }
        co_await m_run.pause(0.3);
        check(!showing(), QStringLiteral("close() (the Esc path) closes the palette"));
    }
}

QCoro::Task<> PaletteRun::checkCommandK()
{
    const PalettePointer palette = co_await openPalette();
    if (!palette || window() == nullptr) {
        co_return;
    }
    if (m_keyWindow) {
        PaletteSelfTest::sendKey(commandK, window());
        co_await m_run.pause(0.3);
        check(!showing(), QStringLiteral("cmd-K while open closes the palette"));
    } else {
        // Hands the key to the view model directly, as an inactive window wouldn't pass it on.
        // Here the palette must also report that it took the key, or the shortcut would travel
        // further.
        const bool handled =
            palette->handleKey(Qt::Key_K, QStringLiteral("k"), Qt::ControlModifier, window(), false);
        co_await m_run.pause(0.3);
        check(handled && !showing(), QStringLiteral("cmd-K while open closes the palette (handleKey)"));
    }
}

// No query is typed, so the selected row should be the first one under Recent, which is the newest
// entry. That takes at least one entry, and without any the step is skipped.
QCoro::Task<> PaletteRun::checkReturn()
{
    if (window() == nullptr || m_model.entries().isEmpty()) {
        co_return;
    }
    const PalettePointer palette = co_await openPalette();
    if (!palette || window() == nullptr) {
        co_return;
    }
    // Clears what earlier steps selected; otherwise the newest entry might already be selected and
    // the check would pass without Return doing anything.
    m_model.setSelectedID(std::nullopt);
    if (m_keyWindow) {
        PaletteSelfTest::sendKey(returnKey, window());
    } else {
        palette->handleKey(Qt::Key_Return, QStringLiteral("\r"), Qt::NoModifier, window(), false);
    }
    co_await m_run.pause(0.3);
    check(m_model.selectedID() == newestID() && !showing(),
          QStringLiteral("Return on the empty query opens the first Recent entry"));
}

QCoro::Task<> PaletteRun::checkTrends()
{
    const PalettePointer palette = co_await openPalette();
    if (!palette) {
        co_return;
    }
    co_await typeQuery(QStringLiteral("trends"), palette);
    const Command trends{Command::Action{PaletteAction::trends}};
    const std::optional<CommandPaletteItem> row =
        firstRowWhere(palette, [&trends](const CommandPaletteItem& item) { return item.command == trends; });
    // One failed check stands for both cases, a missing row and a palette that has gone, since
    // neither can be run.
    if (!row || !palette) {
        check(false, QStringLiteral("'trends' finds the Trends action"));
    } else {
        palette->run(*row);
        // The view model goes with the palette's view: read what it noted
        // while it is there, and again after the wait if it still is.
        std::optional<QString> scroll = palette->lastTrendsScroll();
        co_await m_run.pause(0.9);
        if (palette && palette->lastTrendsScroll()) {
            scroll = palette->lastTrendsScroll();
        }
        check(m_model.showingCalendar() && !m_model.selectedID(),
              QStringLiteral("'trends' opens the calendar (%1)")
                  .arg(scroll.value_or(QStringLiteral("no scroll"))));
    }
    // Leaves the calendar, whichever branch was taken, so that the next step starts from Home.
    m_model.goHome();
}

// Depends on a real mouse event, with no path through the view model to replace it, so nothing is
// reported when the window isn't active.
QCoro::Task<> PaletteRun::checkOutsideClick()
{
    if (!m_keyWindow) {
        co_return;
    }
    const PalettePointer palette = co_await openPalette();
    QWidget* mainWindow = window();
    if (!palette || mainWindow == nullptr) {
        co_return;
    }
    // The palette covers the window's content; the point is 40 px in from
    // the content's bottom-right corner, written from the bottom left.
    const CommandPaletteView* view = paletteView();
    // The content is taken to be two levels above the palette's view. If either parent is missing,
    // the whole window's rectangle is used below.
    const QWidget* content =
        view != nullptr && view->parentWidget() != nullptr ? view->parentWidget()->parentWidget() : nullptr;
    const QRect inWindow = content != nullptr
                               ? QRect(content->mapTo(mainWindow, QPoint(0, 0)), content->size())
                               : mainWindow->rect();
    // The gap between the content's bottom edge and the window's. In a window 800 high with
    // content from y = 30 to 780 it is 20, so the click is given as 60 from the bottom, and
    // click() turns that into y = 740, which is 40 above the content's edge.
    const double bottom = mainWindow->height() - (inWindow.y() + inWindow.height());
    co_await m_run.pause(0.4);
    PaletteSelfTest::click(QPointF(inWindow.x() + inWindow.width() - 40, bottom + 40), window());
    co_await m_run.pause(0.3);
    check(!showing(), QStringLiteral("a click on the dimmed window outside the panel closes the palette"));
}

QCoro::Task<> PaletteRun::checkSearchAll()
{
    const QString query = QStringLiteral("balcony morning");
    const PalettePointer palette = co_await openPalette();
    if (!palette) {
        co_return;
    }
    co_await typeQuery(query, palette);
    // Found by its kind and not by its position, so it may stand anywhere in the list.
    const std::optional<CommandPaletteItem> row = firstRowWhere(palette, [](const CommandPaletteItem& item) {
        return item.kind == CommandPaletteItem::Kind::search;
    });
    if (!row || !palette) {
        check(false, QStringLiteral("'Search all entries for …' is offered"));
    } else {
        palette->run(*row);
        co_await m_run.pause(0.4);
        check(m_model.searchText() == query && !showing(),
              QStringLiteral(
                  "'Search all entries for …' puts the query in the sidebar search (searchText '%1')")
                  .arg(m_model.searchText()));
    }
    // Empties the sidebar search on both branches, or it would go on filtering during the steps
    // that follow.
    m_model.setSearchText(QString());
}

QCoro::Task<> PaletteRun::checkLock()
{
    const PalettePointer palette = co_await openPalette();
    if (!palette) {
        co_return;
    }
    AppLock& lock = m_model.appLock();
    const AppLock::Authenticator savedAuthenticator = lock.authenticator();
    const bool savedAutoPrompt = lock.autoPromptEnabled();
    // The restore function may be called at the end of the run, when the lock might be gone, so it
    // captures a QPointer and the saved values by copy.
    const QPointer<AppLock> guarded(&lock);
    const auto restore = [guarded, savedAuthenticator, savedAutoPrompt] {
        if (guarded) {
            guarded->setAuthenticator(savedAuthenticator);
            guarded->setAutoPromptEnabled(savedAutoPrompt);
        }
    };
    // Put back at the end too, should the run be cut short while locked.
    m_run.addRestore(restore);
    // Both settings must be changed before lock() is called; otherwise locking could bring up the
    // real prompt and leave the run waiting for an answer.
    lock.setAutoPromptEnabled(false);
    lock.setAuthenticator([](const QString&) -> QCoro::Task<AuthResult> { co_return AuthResult{true}; });
    lock.lock(AppLock::Trigger::manual);
    co_await m_run.pause(0.4);
    check(lock.isLocked() && !showing(), QStringLiteral("locking the journal closes the palette"));
    QCoro::Task<> unlocking = lock.unlock();
    co_await unlocking;
    co_await m_run.pause(0.3);
    // Puts the user's settings back as soon as the journal is unlocked. The copy registered with
    // m_run may do so a second time, which changes nothing because it writes the same saved
    // values.
    restore();
    check(!lock.isLocked() && !showing(), QStringLiteral("after unlocking the palette stays closed"));
}

// Passes the fixed table of checks on to m_run and sums it up in one line. The number of failures
// is a difference: 2 before and 5 after gives "3 failed". The local `check` hides the member of
// that name, so the lambda calls m_run itself.
void PaletteRun::checkResultTable()
{
    const qsizetype failedBefore = m_run.failures().size();
    const PaletteResultChecks::Check check = [this](bool passed, const QString& label) {
        m_run.check(passed, label);
    };
    PaletteResultChecks::run(check);
    const qsizetype added = m_run.failures().size() - failedBefore;
    m_run.say(QStringLiteral("results(for:) cases: ") +
              (added == 0 ? QStringLiteral("all passed") : QStringLiteral("%1 failed").arg(added)));
}

QCoro::Task<> PaletteRun::checkQueryBenchmark()
{
    // On a worker: the GUI thread stays free while it runs.
    QFuture<PaletteTiming::Result> measuring = QtConcurrent::run(&PaletteTiming::measure, 2000);
    const PaletteTiming::Result result = co_await measuring;
    m_run.say(result.summary);
    // Judged by the slowest query, so a single slow one fails the check however fast the others
    // are.
    check(result.maxQuery < 20,
          QString::asprintf("results(for:) under 20 ms per query on 2,000 entries (max %.2f ms)",
                            result.maxQuery));
}

// Types the phrases as growing prefixes ("c", "co", "cof" and so on), 0.1 s apart, and collects
// four times per keystroke: setting the query, applying the results, the delay until they show,
// and the longest stall of the main thread.
QCoro::Task<> PaletteRun::checkTyping()
{
    const PalettePointer palette = co_await openPalette();
    if (!palette) {
        co_return;
    }
    QList<double> setQuery;
    QList<double> apply;
    QList<double> shown;
    QList<double> stalls;
    PaletteHeartbeat heartbeat;
    heartbeat.start();
    for (const QString& phrase : typingPhrases) {
        QString typed;
        for (const QChar character : phrase) {
            // Leaves the current phrase only. If the palette is gone, the remaining phrases stop
            // here too, at their first character.
            if (!palette) {
                break;
            }
            typed += character;
            // Both values are reset for each keystroke: maxStall so that an earlier stall isn't
            // counted again, and `last` so that the time since the previous beat isn't taken for a
            // stall.
            heartbeat.maxStall = 0;
            heartbeat.last = PaletteHeartbeat::Clock::now();
            const SteadyClock::time_point start = SteadyClock::now();
            palette->setQuery(typed);
            // Covers the call itself and nothing that happens after it returns.
            setQuery.append(millisecondsSince(start));
            // Hands control back to the event loop, which lets the results arrive and the
            // heartbeat notice any stall.
            co_await m_run.pause(0.1);
            stalls.append(heartbeat.maxStall);
            // Timings of an older prefix are left out. A keystroke whose results come later than
            // the pause therefore adds nothing to `apply` and `shown`, and that is what the count
            // below measures.
            if (palette && palette->lastTiming() && palette->lastTiming()->query == typed) {
                apply.append(palette->lastTiming()->applyMilliseconds);
                shown.append(palette->lastTiming()->latencyMilliseconds);
            }
        }
        // The next phrase starts from an empty query. Clearing isn't counted as a keystroke.
        if (palette) {
            palette->setQuery(QString());
        }
        co_await m_run.pause(0.2);
    }
    heartbeat.stop();
    const qsizetype keystrokes = setQuery.size();
    m_run.say(
        QStringLiteral("keystroke main thread on %1 entries (%2 keystrokes): set query %3; apply results %4; "
                       "keystroke -> results shown %5; longest main-thread stall per keystroke (includes "
                       "Qt Widgets render) %6")
            .arg(m_model.entries().size())
            .arg(keystrokes)
            .arg(PaletteTiming::stats(setQuery), PaletteTiming::stats(apply), PaletteTiming::stats(shown),
                 PaletteTiming::stats(stalls)));
    // Allows two keystrokes without results in time: of 23, at least 21 must have theirs. The
    // sizes are signed, so the subtraction can't wrap around when there were few keystrokes.
    check(shown.size() >= keystrokes - 2,
          QStringLiteral("every keystroke got its results (%1/%2)").arg(shown.size()).arg(keystrokes));
    // max_element returns end() for an empty list, which must not be dereferenced, so no samples
    // count as 0.
    const double longest = stalls.isEmpty() ? 0 : *std::max_element(stalls.begin(), stalls.end());
    check(longest < 50,
          QString::asprintf("no main-thread stall over 50 ms while typing (max %.1f ms)", longest));
    if (palette) {
        palette->close();
    }
}

// Holds the palette open for 3 s with a chosen query and window size so that a picture can be
// taken. It reports no checks. PALETTE_SHOT_QUERY gives the query, "sun" if unset, and
// PALETTE_SHOT_SIZE the size, such as "1200x800".
QCoro::Task<> PaletteRun::screenshotPose()
{
    const PalettePointer palette = co_await openPalette();
    if (!palette) {
        co_await m_run.pause(0.3);
        co_return;
    }
    const QByteArray shotQuery = qgetenv("PALETTE_SHOT_QUERY");
    const QString query = shotQuery.isNull() ? QStringLiteral("sun") : QString::fromUtf8(shotQuery);
    const bool sizeGiven = qEnvironmentVariableIsSet("PALETTE_SHOT_SIZE");
    QList<double> size;
    // Parts that aren't numbers are dropped, and the size counts only if exactly two remain:
    // "1200x800" resizes the window, "1200" leaves it as it is.
    for (const QString& part : qEnvironmentVariable("PALETTE_SHOT_SIZE").split(u'x', Qt::SkipEmptyParts)) {
        bool isNumber = false;
        const double value = part.toDouble(&isNumber);
        if (isNumber) {
            size.append(value);
        }
    }
    // Held through a QPointer because the window is used again after several waits. Its geometry
    // is noted before the resize so that it can be put back at the end.
    const QPointer<QWidget> shotWindow = window();
    const QRect frame = shotWindow ? shotWindow->geometry() : QRect();
    if (size.size() == 2 && shotWindow) {
        shotWindow->resize(qRound(size[0]), qRound(size[1]));
        co_await m_run.pause(0.4);
    }
    co_await typeQuery(query, palette);
    co_await m_run.pause(0.4);
    // Reads the size the window really has, which can differ from the one asked for, for instance
    // because of a minimum size.
    const QString shownSize = window() != nullptr
                                  ? QStringLiteral("%1x%2").arg(window()->width()).arg(window()->height())
                                  : QStringLiteral("none");
    m_run.say(QStringLiteral("screenshot pause 3 s window=%1 query='%2' size=%3 (%4)")
                  .arg(windowNumber(window()), query, shownSize, describe(palette)));
    co_await m_run.pause(3);
    if (palette) {
        palette->close();
    }
    if (sizeGiven && shotWindow) {
        shotWindow->setGeometry(frame);
    }
    co_await m_run.pause(0.3);
}

// The steps share one model, so those that change the filter, the search or the view undo that
// before the next one starts. Both ways out call m_run.finish(), and a new early return has to do
// the same.
QCoro::Task<> PaletteRun::run()
{
    co_await waitForLibrary();
    m_run.say(QStringLiteral("start entries=%1 tags=%2 window=%3")
                  .arg(m_model.entries().size())
                  .arg(SelfTestRun::list(m_model.allTags().mid(0, 5)), windowNumber(window())));
    // Bringing the window forward also affects what is tested later: if it becomes active, the
    // keyboard steps send real events.
    if (m_bringToFront && window() != nullptr) {
        window()->show();
        window()->raise();
        window()->activateWindow();
    }
    co_await m_run.pause(0.3);

    // This palette serves the checks up to and including checkFirstEntry(), which closes it by
    // running a row. The later steps that need a palette open their own.
    const PalettePointer palette = co_await openPalette();
    if (!palette) {
        check(false, QStringLiteral("palette opens when showingCommandPalette is set"));
        m_run.finish();
        co_return;
    }
    check(true, QStringLiteral(
                    "palette opens when showingCommandPalette is set (index of %1 entries built in %2 ms "
                    "off the main thread, ready %3 ms after opening)")
                    .arg(m_model.entries().size())
                    .arg(QString::asprintf("%.1f", palette->indexMilliseconds()),
                         QString::asprintf("%.1f", palette->indexReadyMilliseconds())));
    co_await checkFocus();

    const bool empty = m_model.entries().isEmpty();
    QList<CommandPaletteGroup::Kind> kinds;
    for (const CommandPaletteGroup& group : palette ? palette->groups() : QList<CommandPaletteGroup>()) {
        kinds.append(group.kind);
    }
    // Compared as a list, so the order counts: Recent has to come before Actions. An empty journal
    // has no Recent group at all.
    const QList<CommandPaletteGroup::Kind> expectedKinds =
        empty ? QList{CommandPaletteGroup::Kind::actions}
              : QList{CommandPaletteGroup::Kind::recent, CommandPaletteGroup::Kind::actions};
    check(kinds == expectedKinds,
          QStringLiteral("empty query shows Recent and Actions (%1)").arg(describe(palette)));

    // Collects the ids in the order of the rows, to be compared in that order with the model's
    // first five entries. With 3 entries both lists hold 3, and with none both are empty and
    // equal.
    QStringList recent;
    if (palette) {
        for (const CommandPaletteGroup& group : palette->groups()) {
            if (group.kind != CommandPaletteGroup::Kind::recent) {
                continue;
            }
            for (const CommandPaletteItem& item : group.items) {
                if (const auto* open = std::get_if<Command::OpenEntry>(&item.command.value)) {
                    recent.append(open->entryID);
                }
            }
            break;
        }
    }
    QStringList newest;
    for (const Entry& entry : m_model.entries().mid(0, 5)) {
        newest.append(entry.id);
    }
    check(recent == newest, QStringLiteral("Recent is the %1 newest entries").arg(recent.size()));

    if (!empty) {
        co_await checkFirstEntry(palette);
    }
    co_await checkYesterday();
    co_await checkTag();
    co_await checkHome();
    co_await checkKeyboard();
    co_await checkCommandK();
    co_await checkReturn();
    co_await checkTrends();
    co_await checkOutsideClick();
    co_await checkSearchAll();
    co_await checkLock();
    checkResultTable();
    co_await checkQueryBenchmark();
    co_await checkTyping();
    co_await screenshotPose();
    m_run.finish();
}

} // namespace

// Returns false for an unknown code or a null window. True means that the key was sent, not that
// anything reacted to it.
bool PaletteSelfTest::sendKey(int keyCode, QWidget* window)
{
    const auto found = std::find_if(std::begin(syntheticKeys), std::end(syntheticKeys),
                                    [keyCode](const SyntheticKey& key) { return key.code == keyCode; });
    if (found == std::end(syntheticKeys) || window == nullptr) {
        return false;
    }
    AppModel::sendKey(found->key, QString::fromLatin1(found->text), found->modifiers, window);
    return true;
}

// `point` is measured from the window's bottom-left corner: in a window 800 high, y = 60 becomes
// 740 from the top. False means there was no window to click.
bool PaletteSelfTest::click(const QPointF& point, QWidget* window)
{
    if (window == nullptr) {
        return false;
    }
    // The other desktop counts up from the bottom; Qt counts down from the top.
    const QPointF local(point.x(), window->height() - point.y());
    const QPointF global = window->mapToGlobal(local);
    QWindow* handle = window->windowHandle();
    // Sent to the native window where there is one, so that Qt finds the widget under the point as
    // for a real click. Sent to the widget, the events would go to the top-level window itself.
    QObject* receiver = handle != nullptr ? static_cast<QObject*>(handle) : window;
    // Handling the press may destroy the receiver, so it is tested again before the release is
    // sent.
    QPointer<QObject> target(receiver);
    QMouseEvent press(QEvent::MouseButtonPress, local, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    if (target) {
        // The last button argument is the state after the event, so it is LeftButton for the press
        // and NoButton here.
        QMouseEvent release(QEvent::MouseButtonRelease, local, local, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(target, &release);
    }
    return true;
}

QCoro::Task<> PaletteSelfTest::run(AppModel& model)
{
    return run(model, Options{});
}

// `palette` lives in this coroutine's frame until the scenario has ended, which keeps it valid for
// the steps. The model is held by reference, so the caller must keep it alive until the task is
// done.
QCoro::Task<> PaletteSelfTest::run(AppModel& model, Options options)
{
    PaletteRun palette(model, std::move(options));
    co_await palette.run();
}

} // namespace jg
