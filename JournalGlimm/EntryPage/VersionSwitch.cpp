/*
 * Draws a two-part switch and reports which part the user presses. The widget paints the recessed
 * background, and two child buttons paint their titles and the raised face on top of it. A press
 * only emits chosen(); the stored choice changes when the owner answers with setInputs(). Titles
 * decide the widths, so a new title also leads to a new size hint and a new placement.
 */
#include "JournalGlimm/EntryPage/VersionSwitch.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Typography.h"

#include <cmath>
#include <QFontMetricsF>
#include <QPainter>

namespace jg {

namespace {

// Used for measuring as well as painting, and the same in both states, so choosing a segment never
// changes its width.
QFont segmentFont()
{
    QFont font = Typography::small();
    font.setWeight(QFont::Medium);
    return font;
}

double segmentWidth(const QString& text)
{
    // Rounded up to whole pixels so the title is not cut: a text 41.3 wide gives 41.3 + 20 = 61.3,
    // hence 62.
    return std::ceil(QFontMetricsF(segmentFont()).horizontalAdvance(text) +
                     2 * VersionSwitch::segmentPadding);
}

// One segment: its title, on a raised paper face while it is chosen.
class Segment final : public QAbstractButton {
public:
    explicit Segment(QWidget* parent) : QAbstractButton(parent)
    {
        setCheckable(true);
        // Exclusive among buttons with the same parent: checking one segment unchecks the other,
        // and pressing the chosen one cannot leave both unchecked.
        setAutoExclusive(true);
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = StyleEnvironment::isDark(this);
        if (isChecked()) {
            const QRectF face = QRectF(rect()).adjusted(VersionSwitch::inset, VersionSwitch::inset,
                                                        -VersionSwitch::inset, -VersionSwitch::inset);
            // The inset comes off the radius too, which keeps the inner corners parallel to the
            // outer ones: 6 - 2 = 4.
            const double radius = VersionSwitch::radius - VersionSwitch::inset;
            painter.fillPath(ContinuousCorners::roundedRect(face, radius), Palette::paper().resolve(dark));
            painter.fillPath(ContinuousCorners::border(face, radius, 0.5), Palette::rule().resolve(dark));
        }
        painter.setFont(segmentFont());
        painter.setPen((isChecked() ? Palette::ink() : Palette::inkSoft()).resolve(dark));
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    }
};

} // namespace

VersionSwitch::VersionSwitch(QWidget* parent)
    : QWidget(parent), m_tidied(new Segment(this)), m_original(new Segment(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(L10n::string(QStringLiteral("Version")));
    m_tidied->setText(L10n::string(QStringLiteral("Tidied")));
    m_tidied->setChecked(true);
    // Tied to clicked, which setChecked() does not emit, so setInputs() can move the choice
    // without reporting it back as the user's.
    connect(m_tidied, &QAbstractButton::clicked, this, [this] { emit chosen(false); });
    connect(m_original, &QAbstractButton::clicked, this, [this] { emit chosen(true); });
    // Gives the second segment its first title and places both; the first title must be set by
    // now, since place() measures it.
    setInputs(false, false);
}

void VersionSwitch::setInputs(bool typed, bool showOriginal)
{
    m_showOriginal = showOriginal;
    const QString original = L10n::string(typed ? QStringLiteral("As typed") : QStringLiteral("Original"));
    if (m_original->text() != original) {
        m_original->setText(original);
        // The layout may resize the switch later or not at all, so the segments are also placed
        // directly.
        updateGeometry();
        place();
    }
    setToolTip(L10n::string(typed ? QStringLiteral("Show the tidied text or the text as you typed it")
                                  : QStringLiteral("Show the tidied text or the original transcript")));
    (showOriginal ? m_original : m_tidied)->setChecked(true);
    update();
}

QSize VersionSwitch::sizeHint() const
{
    return {int(segmentWidth(m_tidied->text()) + segmentWidth(m_original->text())), int(height)};
}

void VersionSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ContinuousCorners::roundedRect(QRectF(rect()), radius),
                     Palette::paperDeep().resolve(StyleEnvironment::isDark(this)));
}

void VersionSwitch::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void VersionSwitch::place()
{
    // Both widths are already whole, so the casts lose nothing: with 62 and 70 the second segment
    // starts at 62 and ends at 132, the width sizeHint() gives.
    const int first = int(segmentWidth(m_tidied->text()));
    m_tidied->setGeometry(0, 0, first, int(height));
    m_original->setGeometry(first, 0, int(segmentWidth(m_original->text())), int(height));
}

} // namespace jg
