// Samples of the shared surfaces: paper cards of each kind in use and the two
// notice tints, with the type scale on them.
#include "JournalGlimm/Style/NoticeCard.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/PaperCard.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Typography.h"
#include "RenderedViews.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

namespace jg::render {

namespace {

// Lines of text, each in a font and colour of the type scale.
class SampleText : public QWidget {
public:
    // An aggregate, filled by the brace lists below in the order font, colour, text. The colour
    // stays unresolved until painting, when light or dark is known.
    struct Line {
        QFont font;
        DynamicColor color;
        QString text;
    };

    explicit SampleText(QList<Line> lines) : m_lines(std::move(lines)) {}

    QSize sizeHint() const override
    {
        int width = 0;
        int height = 0;
        for (const Line& line : m_lines) {
            const QFontMetrics metrics(line.font);
            width = std::max(width, metrics.horizontalAdvance(line.text));
            height += metrics.height() + lineGap;
        }
        return {width, height};
    }
    // Never squeezed: a render too small for its view shows it cut off at the
    // bottom, not with lines drawn over each other.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Steps down by the same height and gap that sizeHint adds up, so change the two together or
    // the last lines are cut off.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // Asked at each paint, so the text follows the appearance in force at that moment.
        const bool dark = StyleEnvironment::isDark(this);
        int y = 0;
        for (const Line& line : m_lines) {
            const QFontMetrics metrics(line.font);
            painter.setFont(line.font);
            painter.setPen(line.color.resolve(dark));
            // drawText takes the baseline, not the top, hence the ascent: with an ascent of 15 the
            // first line is drawn at 15. A line wider than the widget ends in an ellipsis.
            painter.drawText(0, y + metrics.ascent(), metrics.elidedText(line.text, Qt::ElideRight, width()));
            y += metrics.height() + lineGap;
        }
    }

private:
    static constexpr int lineGap = 2;
    QList<Line> m_lines;
};

// Only pairs the text with the caps font and colour; it does not change the letters, so callers
// pass text already in upper case.
SampleText::Line caps(const QString& text)
{
    const Typography::CapsStyle style = Typography::journalCaps();
    return {style.font, style.color, text};
}

// The card comes back without a parent and has to be added to a layout. Its text is a single
// SampleText, so the padding applies once around all lines, not around each.
QWidget* card(const PaperCard::Look& look, QList<SampleText::Line> lines, int padding)
{
    auto* paper = new PaperCard(look);
    auto* layout = new QVBoxLayout(paper);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->addWidget(new SampleText(std::move(lines)));
    return paper;
}

// The heading's colour is passed apart from the tint because the palette has a text colour of its
// own for each; the detail keeps the same soft ink on both tints.
QWidget* notice(const DynamicColor& tint, const DynamicColor& headingColor, const QString& heading,
                const QString& detail)
{
    auto* notice = new NoticeCard(tint, 10);
    auto* layout = new QVBoxLayout(notice);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->addWidget(new SampleText(
        {{Typography::meta(), headingColor, heading}, {Typography::small(), Palette::inkSoft(), detail}}));
    return notice;
}

// A card widget keeps room for its shadow around the card, which already
// parts neighbouring cards; the layouts add nothing.
constexpr int rowSpacing = 0;
constexpr int columnSpacing = 0;

} // namespace

// Two columns of equal stretch: the day card on the left, and on the right two row cards above one
// without a shadow. Dates and times come from the context's clock, so repeated renders show the
// same text.
std::unique_ptr<QWidget> makePaperCardSample(const RenderContext& context)
{
    // A fixed locale keeps month names, weekdays and AM or PM the same on every machine, whatever
    // its language.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QDate today = context.now.date();
    auto page = std::make_unique<QWidget>();
    auto* columns = new QHBoxLayout(page.get());
    columns->setContentsMargins(0, 0, 16, 0);
    columns->setSpacing(columnSpacing);

    auto* day = new QVBoxLayout;
    // On a Tuesday the 5th of March the card reads MARCH and the year, then 5, then TUESDAY. The
    // names are put in upper case here because caps leaves them as they are.
    day->addWidget(card({14, true, PaperElevation::page},
                        {caps(english.toString(today, QStringLiteral("MMMM yyyy")).toUpper()),
                         {Typography::dayNumber(), Palette::ink(), QString::number(today.day())},
                         caps(english.toString(today, QStringLiteral("dddd")).toUpper()),
                         {Typography::quote(), Palette::inkSoft(), QStringLiteral("Say it, and it stays.")}},
                        20));
    // Takes the height left over, so the card keeps its own height at the top of the column.
    day->addStretch();
    columns->addLayout(day, 1);

    auto* rows = new QVBoxLayout;
    rows->setContentsMargins(0, 16, 0, 0);
    rows->setSpacing(rowSpacing);
    // A twelve-hour time without a leading zero: 14:05 becomes "2:05 PM".
    const QString time = english.toString(context.now.time(), QStringLiteral("h:mm AP"));
    rows->addWidget(
        card({10, true, PaperElevation::row},
             {{Typography::rowTitle(), Palette::ink(), QStringLiteral("Morning walk by the river")},
              {Typography::small(), Palette::inkSoft(), time + QStringLiteral(" · 2 min")}},
             12));
    // Differs from the card above in the first value of its look and in its second line, which
    // runs through all ten digits in the chip font.
    rows->addWidget(
        card({12, true, PaperElevation::row},
             {{Typography::rowTitle(), Palette::ink(), QStringLiteral("Notes before the call")},
              {Typography::chip(), Palette::accentText(), QStringLiteral("work · 12 entries · 0123456789")}},
             12));
    // Without a shadow a card keeps no room around it: line it up with the rows.
    const QMarginsF rowRoom = PaperCard::shadowMargins({10, true, PaperElevation::row});
    auto* section = new QVBoxLayout;
    // The casts drop any fraction, so 7.5 would become 7. The bottom stays 0 because only the
    // stretch follows.
    section->setContentsMargins(int(rowRoom.left()), int(rowRoom.top()), int(rowRoom.right()), 0);
    section->addWidget(
        card({10, false, PaperElevation::page},
             {{Typography::meta(), Palette::ink(), QStringLiteral("Sync")},
              {Typography::small(), Palette::inkSoft(), QStringLiteral("Settings section, no shadow")}},
             12));
    rows->addLayout(section);
    rows->addStretch();
    // The same stretch factor as the day column, so the two share the spare width evenly.
    columns->addLayout(rows, 1);
    return page;
}

std::unique_ptr<QWidget> makeNoticeCardSample(const RenderContext&)
{
    auto page = std::make_unique<QWidget>();
    QVBoxLayout* layout = paperCardColumn(*page);
    // Each notice takes its tint and heading colour from one pair: accent with accentText here,
    // record with recordText below. Keep the pairs together when adding another.
    layout->addWidget(notice(Palette::accent(), Palette::accentText(),
                             QStringLiteral("Ask needs a language-model key"),
                             QStringLiteral("Add one in Settings, or sign in to use your account.")));
    layout->addWidget(notice(Palette::record(), Palette::recordText(), QStringLiteral("Transcription failed"),
                             QStringLiteral("The request timed out. Try again in a moment.")));
    return page;
}

} // namespace jg::render
