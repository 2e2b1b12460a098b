/*
 * Shows a summary in a word-wrapping label and shortens it to a few lines until its button is
 * clicked. A new summary, a new font, a resize and the click all end in updateText(), which alone
 * sets the label's words and decides whether the button shows. The full summary stays in
 * m_summary, so each cut starts from the whole text and not from an earlier cut.
 */
#include "JournalGlimm/EntryPage/SummaryQuote.h"

#include "JournalCore/Support/TextUnits.h"
#include "JournalGlimm/EntryPage/EntryFonts.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Typography.h"

#include <cmath>
#include <QAbstractButton>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

namespace jg {

namespace {

QFont moreFont()
{
    QFont font = Typography::small();
    font.setWeight(QFont::Medium);
    return font;
}

// "more", in the accent text colour, clickable over its whole rectangle.
class MoreButton final : public QAbstractButton {
public:
    explicit MoreButton(QWidget* parent) : QAbstractButton(parent)
    {
        setText(L10n::string(QStringLiteral("more")));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(moreFont());
        return {int(std::ceil(metrics.horizontalAdvance(text()))), int(std::ceil(metrics.height()))};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(moreFont());
        painter.setPen(Palette::accentText().resolve(StyleEnvironment::isDark(this)));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }
};

} // namespace

bool SummaryQuote::offersMore(const QString& summary)
{
    // Strictly above: 180 characters offer nothing, 181 do.
    return TextUnits::characterCount(summary) > moreAbove;
}

QString SummaryQuote::cutText(const QString& text, const QFont& font, double width, int lines)
{
    if (width <= 0 || lines < 1) {
        return text;
    }
    QString shown = text;
    // One character replaces one, so positions in the layout are also positions in `text`. The
    // separator breaks a line within the single paragraph a QTextLayout handles.
    shown.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(shown, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lastStart = 0;
    int count = 0;
    // The loop runs past line `lines` to learn whether there is more. With `lines` 3 and a text of
    // five lines, lastStart is the start of the third and count ends at 5.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (++count == lines) {
            lastStart = line.textStart();
        }
    }
    layout.endLayout();
    if (count <= lines) {
        return text;
    }
    // Everything from the last line on is elided as one line, so a break in it becomes a space.
    QString rest = text.mid(lastStart);
    rest.replace(u'\n', u' ');
    return text.left(lastStart) + QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
}

SummaryQuote::SummaryQuote(QWidget* parent)
    : QWidget(parent), m_text(new QLabel), m_more(new MoreButton(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(leadingPadding, verticalPadding, 0, verticalPadding);
    column->setSpacing(spacing);
    // Summaries come from the language model and from other devices: plain text only.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(m_text);
    column->addWidget(m_more, 0, Qt::AlignLeft);
    connect(m_more, &QAbstractButton::clicked, this, &SummaryQuote::expand);
}

void SummaryQuote::setInputs(const QString& summary, double bodySize)
{
    const QFont font = Typography::serifItalic(EntryFonts::summarySize(bodySize));
    // Compared before m_summary is overwritten. A new summary leaves m_expanded alone, so an
    // opened quote shows it whole.
    const bool changed = summary != m_summary || font != m_text->font();
    m_summary = summary;
    if (font != m_text->font()) {
        m_text->setFont(font);
    }
    if (changed) {
        updateText();
    }
}

QString SummaryQuote::shownText() const
{
    return m_text->text();
}

void SummaryQuote::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The bar keeps the label's vertical padding: at height 68 it runs from 4 to 64.
    const QRectF bar(0, verticalPadding, barWidth, height() - 2 * verticalPadding);
    painter.fillPath(
        ContinuousCorners::capsule(bar),
        Palette::withOpacity(Palette::accent().resolve(StyleEnvironment::isDark(this)), barOpacity));
}

void SummaryQuote::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateText();
}

void SummaryQuote::expand()
{
    m_expanded = true;
    updateText();
}

void SummaryQuote::updateText()
{
    m_more->setVisible(!m_expanded && offersMore(m_summary));
    // The label starts after the leading padding: 314 wide leaves 300. With 0, cutText() returns
    // the text whole.
    const double width = std::max(0, this->width() - leadingPadding);
    const QString shown = m_expanded ? m_summary : cutText(m_summary, m_text->font(), width, collapsedLines);
    // Setting the text can change the size hint and so bring another resizeEvent(); skipping an
    // equal text ends that circle.
    if (shown != m_text->text()) {
        m_text->setText(shown);
    }
}

} // namespace jg
