/*
 * Stacks the idle panel's rows in one column and refills them whenever the library or the page's
 * inputs change. The page hands in today's entries, whether to show the welcome and whether there
 * is a reflection card; refresh() reads the rest from the home context itself. Library signals go
 * through a zero-interval timer, while changed inputs refresh at once. The entry for this day in
 * the past is looked up first, since together with the card it decides how many of today's entries
 * are listed. A click on an entry ends in select(), which sets the entry list's selection.
 */
#include "JournalGlimm/Home/IdlePanel.h"

#include "JournalCore/Entries/Formatting.h"
#include "JournalCore/Insights/Insights.h"
#include "JournalGlimm/Foundation/ModelClock.h"
#include "JournalGlimm/Home/HomeFonts.h"
#include "JournalGlimm/Home/HomeHint.h"
#include "JournalGlimm/Home/HomeText.h"
#include "JournalGlimm/Home/OnThisDayLine.h"
#include "JournalGlimm/Home/TodayLink.h"
#include "JournalGlimm/Home/WriteInsteadLink.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/EntryList.h"
#include "JournalGlimm/Sidebar/EntryStatus.h"
#include "JournalGlimm/Style/Fade.h"
#include "JournalGlimm/Style/Palette.h"

#include <QVBoxLayout>

namespace jg {

namespace {

// A row of the panel with its own space above, centred.
QWidget* spaced(QWidget* content, int above, int below = 0)
{
    // The row becomes the parent of its content, so hiding the row removes the space around the
    // content too. It has no parent itself until a layout takes it.
    auto* row = new QWidget;
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, above, 0, below);
    layout->setSpacing(0);
    layout->addWidget(content, 0, Qt::AlignHCenter);
    return row;
}

} // namespace

// The list gives way to what stands below it. With five entries today, a card and a line for this
// day in the past, one entry is listed and four are counted as more.
int IdlePanel::todayRowCount(bool hasReflectionCard, bool hasOnThisDay)
{
    if (!hasReflectionCard) {
        return 3;
    }
    return hasOnThisDay ? 1 : 2;
}

IdlePanel::IdlePanel(const HomeContext& home, const Inputs& inputs, QWidget* parent)
    : QWidget(parent), m_home(home), m_inputs(inputs), m_column(new QVBoxLayout(this)),
      m_hint(new HomeHint(home)), m_writeInstead(new WriteInsteadLink),
      m_welcome(new HomeText(Palette::inkSoft(), HomeFonts::entryNote())), m_today(new QWidget),
      m_todayColumn(new QVBoxLayout(m_today)), m_more(new HomeText(Palette::inkSoft(), HomeFonts::callout())),
      m_onThisDayRow(new QWidget), m_reflectionSlot(new QWidget),
      m_stats(new HomeText(Palette::inkSoft(), HomeFonts::stats()))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->addWidget(spaced(m_hint, hintSpaceAbove));
    m_hint->setFixedWidth(HomeHint::widest);
    m_column->addWidget(spaced(m_writeInstead, 0, writeInsteadSpaceBelow));

    m_welcome->setText(L10n::string(QStringLiteral("Press the button and tell me about your day.")));
    m_welcome->setWidest(welcomeWidest);
    m_welcome->hide();
    m_welcomeFade = new Fade(m_welcome, welcomeFadeSeconds, QEasingCurve::OutCubic);
    m_column->addWidget(m_welcome, 0, Qt::AlignHCenter);

    m_todayColumn->setContentsMargins(0, todaySpaceAbove, 0, 0);
    m_todayColumn->setSpacing(todayRowSpacing);
    m_more->setMaximumLines(1);
    // Goes into the column before any link exists; refreshToday() inserts the links from index 0
    // on, which keeps this line below them.
    m_todayColumn->addWidget(m_more, 0, Qt::AlignHCenter);
    m_column->addWidget(m_today);

    auto* onThisDay = new QVBoxLayout(m_onThisDayRow);
    onThisDay->setContentsMargins(0, onThisDaySpaceAlone, 0, 0);
    m_column->addWidget(m_onThisDayRow);

    // Empty until the reflections give the home page a card.
    new QVBoxLayout(m_reflectionSlot);
    m_reflectionSlot->layout()->setContentsMargins(0, cardSpaceAbove, 0, 0);
    m_reflectionSlot->hide();
    m_reflectionFade = new Fade(m_reflectionSlot, cardFadeSeconds, QEasingCurve::InOutQuad);
    m_column->addWidget(m_reflectionSlot);

    m_stats->setMaximumLines(1);
    m_column->addWidget(spaced(m_stats, statsSpaceAbove));
    // Takes up the height left in the slot, so the rows stay together at the top. It adds nothing
    // to the height the column asks for, which the page uses to shrink the slot.
    m_column->addStretch();

    connect(m_writeInstead, &QAbstractButton::clicked, this, [this] {
        if (m_home.actions.openComposer) {
            m_home.actions.openComposer();
        }
    });
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(0);
    connect(&m_refresh, &QTimer::timeout, this, &IdlePanel::refresh);
    const auto later = [this] {
        m_refresh.start();
    };
    home.actions.followLibrary(this, later);
    connect(&home.entryList, &EntryList::entriesChanged, this, later);
    refresh();
}

void IdlePanel::setInputs(const Inputs& inputs)
{
    // The page passes its inputs at each of its own refreshes, so equal ones are common. Skipping
    // them loses nothing, as changes in the library arrive by their own signals.
    if (inputs == m_inputs) {
        return;
    }
    m_inputs = inputs;
    refresh();
}

QString IdlePanel::moreText() const
{
    // Asks whether the line itself was hidden, not whether it is on screen, so the answer also
    // holds while the panel is not shown.
    return m_more->isHidden() ? QString() : m_more->text();
}

QString IdlePanel::statsText() const
{
    return m_stats->text();
}

void IdlePanel::refresh()
{
    m_refresh.stop();
    const bool animated = m_refreshedOnce;
    m_refreshedOnce = true;
    m_writeInstead->setEnabled(m_home.actions.hasLibrary());

    if (m_inputs.showsWelcome != m_showsWelcome) {
        m_showsWelcome = m_inputs.showsWelcome;
        m_welcomeFade->setShown(m_showsWelcome, animated);
    }

    const QList<Entry> earlier =
        Insights::onThisDay(m_home.entryList.entries(), m_home.clock.now(), CalendarContext::current());
    const std::optional<Entry> onThisDay = earlier.isEmpty() ? std::nullopt : std::optional(earlier.first());
    const int rows = todayRowCount(m_inputs.hasReflectionCard, onThisDay.has_value());
    // With two entries and three rows, mid() returns both and 2 - 3 = -1 is raised to 0.
    refreshToday(m_inputs.today.mid(0, rows), std::max<qsizetype>(m_inputs.today.size() - rows, 0));
    refreshOnThisDay(onThisDay);
    if (m_inputs.hasReflectionCard != m_reflectionFade->isShown()) {
        m_reflectionFade->setShown(m_inputs.hasReflectionCard, animated);
    }

    const std::optional<QString> stats = m_home.actions.homeStatsText();
    m_stats->setText(stats.value_or(QString()));
    // The parent is the row made by spaced(), so without statistics the space above them goes too.
    m_stats->parentWidget()->setVisible(stats.has_value());
}

void IdlePanel::refreshToday(const QList<Entry>& listed, qsizetype more)
{
    QStringList ids;
    for (const Entry& entry : listed) {
        ids.append(entry.id);
    }
    // A row belongs to its entry: the same entries keep their links (and
    // the pointer's hover) and only change their titles.
    if (ids != m_todayIDs) {
        // A deleted widget leaves its layout by itself, but the list would keep its dangling
        // pointer, hence the clear().
        qDeleteAll(m_todayLinks);
        m_todayLinks.clear();
        for (qsizetype index = 0; index < listed.size(); ++index) {
            auto* link = new TodayLink(QString(), m_today);
            // Copied for the click handler, because the listed entries are only borrowed for this
            // call.
            const QString id = listed[index].id;
            connect(link, &QAbstractButton::clicked, this, [this, id] { select(id); });
            m_todayColumn->insertWidget(int(index), link, 0, Qt::AlignHCenter);
            m_todayLinks.append(link);
        }
        m_todayIDs = ids;
    }
    // The links match the listed entries one to one here, whether kept or just made, so one index
    // serves both.
    for (qsizetype index = 0; index < listed.size(); ++index) {
        m_todayLinks[index]->setTitle(EntryStatus::listedTitle(listed[index]));
    }
    m_more->setText(more > 0 ? L10n::format(QStringLiteral("+%d more"), qlonglong(more)) : QString());
    m_more->setVisible(more > 0);
    m_today->setVisible(!listed.isEmpty());
}

void IdlePanel::refreshOnThisDay(const std::optional<Entry>& entry)
{
    m_onThisDayShown = entry.has_value();
    m_onThisDayRow->setVisible(m_onThisDayShown);
    // The hidden line, if there is one, keeps its last entry until another comes.
    if (!entry) {
        return;
    }
    if (!m_onThisDay) {
        m_onThisDay = new OnThisDayLine(*entry, EntryStatus::listedTitle(*entry));
        m_onThisDayRow->layout()->addWidget(m_onThisDay);
        m_onThisDayRow->layout()->setAlignment(m_onThisDay, Qt::AlignHCenter);
        // The id is asked for at the click, so this one connection stays right after setEntry()
        // has given the line another entry.
        connect(m_onThisDay, &OnThisDayLine::clicked, this, [this] { select(m_onThisDay->entryID()); });
    } else {
        m_onThisDay->setEntry(*entry, EntryStatus::listedTitle(*entry));
    }
    // Worked out at every refresh, because today's list can fill or empty while this line stays.
    const int above = m_inputs.today.isEmpty() ? onThisDaySpaceAlone : onThisDaySpaceAfterToday;
    m_onThisDayRow->layout()->setContentsMargins(0, above, 0, 0);
}

void IdlePanel::select(const QString& id)
{
    m_home.entryList.setSelectedID(id);
}

} // namespace jg
