#include "JournalGlimm/EntryPage/EntryDetailsRegion.h"

#include "JournalGlimm/EntryPage/ClearScrollArea.h"
#include "JournalGlimm/Style/OverlayScrollBar.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"

#include <algorithm>
#include <cmath>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace jg {

namespace {

// Paper fading in from nothing, top to bottom: laid over the details' last
// pixels it fades them out into the card.
class DetailsFade final : public QWidget {
public:
    explicit DetailsFade(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QColor paper = Palette::paper().resolve(StyleEnvironment::isDark(this));
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, Palette::withOpacity(paper, 0));
        gradient.setColorAt(1, paper);
        painter.fillRect(rect(), gradient);
    }
};

} // namespace

EntryDetailsRegion::Layout EntryDetailsRegion::layout(double regionHeight, double contentHeight,
                                                      bool hasDetails)
{
    Layout result;
    result.cap = std::max(regionHeight - bodyReserve, minimumCap);
    result.overflow = contentHeight > result.cap + overflowTolerance;
    result.bottomPadding = result.overflow ? overflowPadding : 0;
    result.detailsHeight = std::min(result.cap, std::max(contentHeight + result.bottomPadding, 1.0));
    result.gap = hasDetails ? detailsGap : 0;
    return result;
}

EntryDetailsRegion::EntryDetailsRegion(QWidget* parent)
    : QWidget(parent), m_scroll(new QScrollArea(this)), m_content(new QWidget),
      m_column(new QVBoxLayout(m_content)), m_fade(new DetailsFade(this)), m_body(new QWidget(this))
{
    setMinimumHeight(minimumHeight);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(itemSpacing);
    m_column->setAlignment(Qt::AlignTop);
    m_content->installEventFilter(this);
    ClearScrollArea::setUp(*m_scroll, m_content);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The body below brings its own bar: the details' shows only while
    // they scroll, over their fading edge, like the fade itself.
    OverlayScrollBar::apply(*m_scroll->verticalScrollBar());
    m_fade->hide();
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
}

void EntryDetailsRegion::setHasDetails(bool hasDetails)
{
    if (hasDetails != m_hasDetails) {
        m_hasDetails = hasDetails;
        relayout();
    }
}

bool EntryDetailsRegion::fades() const
{
    return m_fade->isVisibleTo(this);
}

void EntryDetailsRegion::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

bool EntryDetailsRegion::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_content && event->type() == QEvent::LayoutRequest) {
        relayout();
    }
    return QWidget::eventFilter(watched, event);
}

void EntryDetailsRegion::relayout()
{
    // Changing the content's padding asks for a new layout of it, which
    // would bring us back here.
    if (m_relayingOut) {
        return;
    }
    m_relayingOut = true;
    m_layout = layout(height(), contentHeight(), m_hasDetails);
    m_column->setContentsMargins(0, 0, 0, int(m_layout.bottomPadding));
    m_column->activate();
    m_scroll->setVerticalScrollBarPolicy(m_layout.overflow ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    const int detailsHeight = int(std::round(m_layout.detailsHeight));
    m_scroll->setGeometry(0, 0, width(), detailsHeight);
    m_fade->setGeometry(0, detailsHeight - int(fadeHeight), width(), int(fadeHeight));
    m_fade->setVisible(m_layout.overflow);
    m_fade->raise();
    const int top = detailsHeight + int(m_layout.gap);
    m_body->setGeometry(0, top, width(), std::max(0, height() - top));
    m_relayingOut = false;
}

double EntryDetailsRegion::contentHeight() const
{
    const QMargins margins = m_column->contentsMargins();
    const int padding = margins.top() + margins.bottom();
    const int hinted = m_column->hasHeightForWidth() ? m_column->totalHeightForWidth(width())
                                                     : m_column->totalSizeHint().height();
    // An item never gets less than its minimum (a player or a strip of a
    // fixed height may ask for less than that in its hint): measured short,
    // the area would cut it off without letting it scroll.
    const int total = std::max(hinted, m_column->totalMinimumSize().height());
    return std::max(0, total - padding);
}

} // namespace jg
