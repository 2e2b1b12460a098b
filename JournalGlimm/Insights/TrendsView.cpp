/*
 * Builds the trends card once and refills it from the model. The constructor lays out a fixed
 * column; after that, refresh() is the one path by which data reaches the widgets: it reads the
 * model's entries, works out the top tags and the mood series, and hands them to showChips() and
 * the strip. Setters that take a day map or a time store it and call refresh(), while the entry
 * action is only stored. Chips are remade at each refresh; the labels, strip and legend are kept.
 */
#include "JournalGlimm/Insights/TrendsView.h"

#include "JournalCore/Entries/ICUText.h"
#include "JournalGlimm/Insights/AppInsights.h"
#include "JournalGlimm/Insights/CalendarView.h"
#include "JournalGlimm/Insights/MoodCell.h"
#include "JournalGlimm/Insights/MoodLegend.h"
#include "JournalGlimm/Insights/MoodStrip.h"
#include "JournalGlimm/Insights/TagCountChip.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Model/DayClock.h"
#include "JournalGlimm/Style/BleedingItem.h"
#include "JournalGlimm/Style/FlowLayout.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/TokenLabel.h"
#include "JournalGlimm/Style/Typography.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QVBoxLayout>

namespace jg {

namespace {

// Marks a label as a heading: heading() sets this property and headingAccessible() looks for it.
const char* const headingProperty = "trendsHeading";

// The title and the section labels read as headings.
class HeadingAccessible final : public QAccessibleWidget {
public:
    explicit HeadingAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::Heading) {}

    // The name is read from the label at each request, so a later setText() needs no further work
    // here.
    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name) {
            return static_cast<const QLabel*>(widget())->text();
        }
        return QAccessibleWidget::text(kind);
    }
};

// Qt asks an installed factory about objects all over the application, so anything but a marked
// label must get null, which leaves it to the other factories.
QAccessibleInterface* headingAccessible(const QString&, QObject* object)
{
    auto* label = qobject_cast<QLabel*>(object);
    if (label == nullptr || !label->property(headingProperty).toBool()) {
        return nullptr;
    }
    return new HeadingAccessible(label);
}

// The property is set before the text because Qt keeps the interface it first makes for an object;
// one made before the mark would not be a heading.
QLabel* heading(const QString& text, const DynamicColor& color, const QFont& font)
{
    // A static local is initialised once, so the factory is installed a single time however many
    // headings are made.
    static const bool installed = [] {
        QAccessible::installFactory(headingAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    auto* label = new TokenLabel(color, font);
    label->setProperty(headingProperty, true);
    label->setText(text);
    return label;
}

QFont titleFont()
{
    return Typography::systemFont(18, QFont::DemiBold, Typography::Design::serif);
}

QFont sectionFont()
{
    QFont font = Typography::systemFont(11, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, TrendsView::sectionTracking);
    return font;
}

QFont noTagsFont()
{
    QFont font = Typography::systemFont(14, QFont::Normal, Typography::Design::serif);
    font.setItalic(true);
    return font;
}

} // namespace

// Translates first, then upper-cases by locale, which QString::toUpper() would not do: in Turkish
// a small i becomes a dotted capital.
QString TrendsView::sectionText(const QString& key)
{
    return ICUText::upperCased(L10n::string(key), L10n::localeId());
}

// Starts from the model clock's time and an empty day map, so the refresh() at the end can already
// fill the card before the page hands anything down.
TrendsView::TrendsView(AppModel& model, QWidget* parent)
    : PaperCard(Look{.radius = 14, .shadow = true, .elevation = PaperElevation::page}, parent),
      m_model(model), m_now(model.clock().now()),
      m_title(heading(L10n::string(QStringLiteral("This month")), Palette::ink(), titleFont())),
      m_topTagsLabel(heading(sectionText(QStringLiteral("Top tags")), Palette::inkSoft(), sectionFont())),
      m_chipRows(new QWidget), m_noTags(new TokenLabel(Palette::inkSoft(), noTagsFont())),
      m_lastDaysLabel(
          heading(sectionText(QStringLiteral("Last 30 days")), Palette::inkSoft(), sectionFont())),
      m_strip(new MoodStrip), m_legend(new MoodLegend)
{
    // Passing m_chipRows as the parent installs the layout there; showChips() finds it again
    // through layout().
    new FlowLayout(chipSpacing, chipSpacing, {FlowLayout::RowAlignment::centred, FlowLayout::Sizing::offered},
                   m_chipRows);
    m_noTags->setText(L10n::string(QStringLiteral("No tags yet this month.")));
    // A card narrower than a line of text wraps it rather than cut it off.
    m_title->setWordWrap(true);
    m_noTags->setWordWrap(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(0);
    column->addWidget(m_title);
    column->addSpacing(titleGap);
    column->addWidget(m_topTagsLabel);
    column->addSpacing(labelGap);
    column->addWidget(m_chipRows);
    // Follows the chip rows without a gap: only one of the two is visible at a time, and a hidden
    // widget takes no room in the column.
    column->addWidget(m_noTags);
    column->addSpacing(sectionGap);
    column->addWidget(m_lastDaysLabel);
    column->addSpacing(labelGap);
    // The strip reaches past the column on three sides so today's outline
    // and a growing cell are not cut off; its cells line up with the column.
    m_strip->setParent(this);
    // addItem() does not give a widget a parent as addWidget() does, hence the setParent() just
    // before.
    column->addItem(new BleedingItem(m_strip, {MoodCell::outset, MoodCell::outset, MoodCell::outset, 0}));
    column->addSpacing(legendGap);
    column->addWidget(m_legend);
    // Takes up spare height, so the gaps above stay as set in a tall card.
    column->addStretch();

    refresh();
}

TrendsView::~TrendsView() = default;

// Stores both values before the one refresh, so the card is never built from a new map and an old
// time.
void TrendsView::setDays(const QHash<QDateTime, Insights::DayAggregate>& dayMap, const QDateTime& now)
{
    m_dayMap = dayMap;
    m_now = now;
    refresh();
}

void TrendsView::setDayMap(const QHash<QDateTime, Insights::DayAggregate>& dayMap)
{
    m_dayMap = dayMap;
    refresh();
}

void TrendsView::setNow(const QDateTime& now)
{
    m_now = now;
    refresh();
}

void TrendsView::setOpenEntry(OpenEntry openEntry)
{
    // Cells read the action when clicked: nothing to redraw.
    m_openEntry = std::move(openEntry);
}

// The two parts cover different spans: on 3 March the tags count from 1 March, while the strip
// still covers strippedDays.
void TrendsView::refresh()
{
    const CalendarContext calendar = m_model.dayClock().calendar();
    const QList<Entry>& entries = m_model.entries();
    showChips(Insights::topTags(entries, CalendarView::monthStart(m_now, calendar), topTagLimit));
    // The page's action is read when a cell is clicked, so a later
    // setOpenEntry reaches cells already made.
    m_strip->setDays(AppInsights::moodSeries(entries, strippedDays, m_now, calendar), m_dayMap, m_now,
                     calendar, [this](const QString& entryID) {
                         // Calling an empty std::function throws, so a click before setOpenEntry()
                         // must be ignored.
                         if (m_openEntry) {
                             m_openEntry(entryID);
                         }
                     });
}

void TrendsView::showChips(const QList<Insights::TagCount>& tags)
{
    // Later, not now: the click that led here may still be running in a chip.
    for (TagCountChip* chip : std::as_const(m_chips)) {
        // Hidden at once because deleteLater() waits for the event loop; until then the old chip
        // would show beside the new ones.
        chip->hide();
        chip->deleteLater();
    }
    m_chips.clear();
    for (const Insights::TagCount& tagCount : tags) {
        // The action keeps its own copy of the tag, since `tags` is gone by the time of a click.
        auto* chip = new TagCountChip(
            tagCount.tag, tagCount.count, [this, tag = tagCount.tag] { m_model.filterByTag(tag); },
            m_chipRows);
        m_chipRows->layout()->addWidget(chip);
        m_chips.append(chip);
    }
    m_chipRows->setVisible(!tags.isEmpty());
    m_noTags->setVisible(tags.isEmpty());
}

} // namespace jg
