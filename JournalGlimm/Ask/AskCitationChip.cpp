/*
 * Measures and paints a numbered citation chip. The constructor settles the day label and the cut
 * title, and layout() turns those two texts into rectangles. Both sizeHint() and paintEvent() use
 * that same function, so the space asked for always matches what is drawn. Pointer events only
 * flip the hover flag, which repaints the capsule at another opacity and leaves the layout alone.
 */
#include "JournalGlimm/Ask/AskCitationChip.h"

#include "JournalCore/Ask/AskRetriever.h"
#include "JournalCore/Entries/DatePattern.h"
#include "JournalCore/Support/TextUnits.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/L10n/TimeText.h"
#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Typography.h"

#include <cmath>
#include <QFontMetricsF>
#include <QPainter>

namespace jg {

namespace {

// The font is allocated once and never deleted, so no destructor runs for it at exit, after the
// application object has gone.
const QFont& numberFont()
{
    // Kept for the life of the process, like the shared fonts of Typography.
    static const QFont* const font = new QFont(Typography::systemFont(10, QFont::Bold));
    return *font;
}

double chipTextWidth(const QString& text)
{
    // Whole pixels, so the chip's ideal width is exactly what it paints.
    return std::ceil(QFontMetricsF(Typography::chip()).horizontalAdvance(text));
}

// Measuring and painting both take the day from here. If only one of them added the leading dot,
// the text would no longer fit its rectangle.
QString dayPart(const QString& dayLabel)
{
    return QStringLiteral("\u00B7 ") + dayLabel;
}

} // namespace

// Places the parts from left to right with a running x. With a title 100 wide and a day part 60
// wide, the disc starts at 4, the title at 4 + 16 + 6 = 26, the day at 26 + 100 + 6 = 132, and the
// capsule ends at 132 + 60 + 10 = 202.
AskCitationChip::Layout AskCitationChip::layout(const QString& shownTitle, const QString& dayLabel)
{
    Layout layout;
    double x = leadingPadding;
    layout.disc = QRectF(x, (height - discSide) / 2, discSide, discSide);
    x += discSide + spacing;
    layout.title = QRectF(x, 0, chipTextWidth(shownTitle), height);
    x += layout.title.width() + spacing;
    layout.day = QRectF(x, 0, chipTextWidth(dayPart(dayLabel)), height);
    x += layout.day.width() + trailingPadding;
    layout.capsule = QRectF(0, 0, x, height);
    return layout;
}

QString AskCitationChip::shownTitle(const QString& title)
{
    // Length is counted by TextUnits rather than QString::size(), which counts UTF-16 units and
    // would take many emoji for two or more characters.
    if (TextUnits::characterCount(title) < cutTitleFrom) {
        return title;
    }
    return AskRetriever::truncate(title, cutTitleFrom - 1);
}

QString AskCitationChip::dayText(const QDateTime& date, const QDateTime& now, const QString& localeId,
                                 const QTimeZone& timeZone)
{
    // Both times are moved into the same zone before their years are compared. 31 December 23:30
    // UTC is already 1 January at UTC+7, so the year may be shown in one zone and left out in
    // another.
    const bool sameYear = date.toTimeZone(timeZone).date().year() == now.toTimeZone(timeZone).date().year();
    const QString skeleton = sameYear ? QStringLiteral("EEEdMMM") : QStringLiteral("EEEdMMMy");
    return DatePattern::bestFor(skeleton, localeId).format(date, timeZone);
}

QString AskCitationChip::dayText(const QDateTime& date, const QDateTime& now)
{
    return dayText(date, now, L10n::localeId(), QTimeZone::systemTimeZone());
}

AskCitationChip::AskCitationChip(int number, const QString& title, const QDateTime& date,
                                 const QDateTime& now, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), m_number(number), m_title(title), m_dayLabel(dayText(date, now))
{
    // Fixed in both directions, so a layout neither stretches nor squeezes the chip.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    const QString open = L10n::string(QStringLiteral("Open Entry")) + QStringLiteral(": ");
    setToolTip(open + TimeText::fullDate(date));
    setAccessibleName(open + title);
    // The button's text holds the cut title, which sizeHint() and paintEvent() read. The whole
    // title stays in m_title and in the accessible name.
    setText(shownTitle(title));
    // Calling an empty std::function throws, so without an action the click is left unconnected.
    if (action) {
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    }
}

QSize AskCitationChip::sizeHint() const
{
    const QRectF capsule = layout(text(), m_dayLabel).capsule;
    return {int(std::ceil(capsule.width())), int(capsule.height())};
}

void AskCitationChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = StyleEnvironment::isDark(this);
    const Layout parts = layout(text(), m_dayLabel);

    // The capsule goes first because the disc and the texts are painted on top of it.
    painter.fillPath(ContinuousCorners::capsule(parts.capsule),
                     Palette::withOpacity(Palette::accent().resolve(dark), fillOpacity()));

    // Without a pen the disc gets no outline. The pen is set again below, as the number needs one.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::accentFill().resolve(dark));
    painter.drawEllipse(parts.disc);
    painter.setFont(numberFont());
    painter.setPen(Palette::onAccentFill().resolve(dark));
    painter.drawText(parts.disc, Qt::AlignCenter, QString::number(m_number));

    const int line = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    painter.setFont(Typography::chip());
    painter.setPen(Palette::ink().resolve(dark));
    painter.drawText(parts.title, line, text());
    painter.setPen(Palette::inkSoft().resolve(dark));
    painter.drawText(parts.day, line, dayPart(m_dayLabel));
}

void AskCitationChip::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    setHovering(true);
}

void AskCitationChip::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    setHovering(false);
}

void AskCitationChip::setHovering(bool hovering)
{
    // Repaints only when the state really changes.
    if (m_hovering != hovering) {
        m_hovering = hovering;
        update();
    }
}

} // namespace jg
