/*
 * Fills the legend with one small painted widget per key of the mood vocabulary. Each LegendItem
 * measures its own name, and the flow layout arranges the items by those sizes. The items are
 * children of the legend, which therefore owns them; m_items only lists them in the order they
 * were added.
 */
#include "JournalGlimm/Insights/MoodLegend.h"

#include "JournalGlimm/L10n/MoodText.h"
#include "JournalGlimm/Style/FlowLayout.h"
#include "JournalGlimm/Style/MoodDotShape.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Typography.h"
#include "JournalServices/Refiner/MoodVocabulary.h"

#include <algorithm>
#include <cmath>
#include <QFontMetricsF>
#include <QPainter>

namespace jg {

namespace {

// One mood's dot and name, read as one element.
class LegendItem final : public QWidget {
public:
    static constexpr double dotSide = 8;
    static constexpr double spacing = 5;

    // m_name is built from m_mood, since the parameter has been moved from. This relies on m_mood
    // being declared before m_name.
    LegendItem(QString mood, QWidget* parent)
        : QWidget(parent), m_mood(std::move(mood)), m_name(MoodText::display(m_mood))
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setAccessibleName(m_name);
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(Typography::small());
        // Rounding the text up keeps its last pixels: a name 31.2 px wide gives 8 + 5 + 32 = 45.
        // The sum is whole, so the cast to int below loses nothing.
        const double width = dotSide + spacing + std::ceil(metrics.horizontalAdvance(m_name));
        return {int(width), int(std::ceil(std::max(dotSide, metrics.height())))};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = StyleEnvironment::isDark(this);
        // The dot is centred on the item's height: at 15 px the middle is 7.5 and the dot runs
        // from 3.5 to 11.5. The text starts at 13, matching sizeHint().
        const double middle = height() / 2.0;
        MoodDotShape::paint(painter, QRectF(0, middle - dotSide / 2, dotSide, dotSide), m_mood, dark);
        painter.setFont(Typography::small());
        painter.setPen(Palette::inkSoft().resolve(dark));
        painter.drawText(QRectF(dotSide + spacing, 0, width() - dotSide - spacing, height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_name);
    }

private:
    QString m_mood;
    QString m_name;
};

} // namespace

MoodLegend::MoodLegend(QWidget* parent) : QWidget(parent)
{
    auto* flow = new FlowLayout(itemSpacing, lineSpacing,
                                {FlowLayout::RowAlignment::centred, FlowLayout::Sizing::offered}, this);
    for (const QString& mood : MoodVocabulary::keys()) {
        auto* item = new LegendItem(mood, this);
        flow->addWidget(item);
        m_items.append(item);
    }
}

} // namespace jg
