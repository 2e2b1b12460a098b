#include "JournalGlimm/EntryPage/SpacedTextView.h"

#include "JournalCore/Support/TextLayoutBounds.h"
#include "JournalGlimm/EntryPage/SpacedLines.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"

#include <cmath>
#include <memory>
#include <QEvent>
#include <QTextDocument>
#include <QWheelEvent>

namespace jg {

SpacedTextView::SpacedTextView(QWidget* parent) : QTextEdit(parent)
{
    setReadOnly(true);
    setAcceptRichText(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    viewport()->setAutoFillBackground(false);
    // The text lines up with the rows above it.
    document()->setDocumentMargin(0);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    followSoftInk();
    SpacedLines::apply(*document());
}

void SpacedTextView::setShownText(const QString& text)
{
    if (text == m_text) {
        return;
    }
    m_text = text;
    TextLayoutBounds::DisplayForm form = TextLayoutBounds::displayForm(text);
    m_laidOut = std::move(form.text);
    m_shortened = form.shortened;
    setPlainText(m_laidOut);
    SpacedLines::apply(*document());
    remeasure();
}

int SpacedTextView::heightForWidth(int width) const
{
    if (const auto known = m_heights.constFind(width); known != m_heights.cend()) {
        return *known;
    }
    // Laid out apart, so that asking for another width leaves the shown
    // layout alone; kept, so that each further width costs a layout only.
    if (!m_probe) {
        m_probe = std::make_unique<QTextDocument>();
        m_probe->setDefaultFont(font());
        m_probe->setDocumentMargin(0);
        m_probe->setPlainText(m_laidOut);
        SpacedLines::apply(*m_probe);
    }
    m_probe->setTextWidth(width);
    const int height = int(std::ceil(m_probe->size().height()));
    // Layouts ask for a few widths in turn while they settle.
    if (m_heights.size() >= measuredWidths) {
        m_heights.clear();
    }
    m_heights.insert(width, height);
    return height;
}

QSize SpacedTextView::sizeHint() const
{
    return {QTextEdit::sizeHint().width(), heightForWidth(width())};
}

QSize SpacedTextView::minimumSizeHint() const
{
    return {0, 0};
}

void SpacedTextView::changeEvent(QEvent* event)
{
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        remeasure();
    } else if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) {
        followSoftInk();
    }
}

void SpacedTextView::paintEvent(QPaintEvent* event)
{
    // A forced scheme or a new style reaches no palette event: the ink is
    // checked as each picture is drawn (a no-op while it is right).
    followSoftInk();
    QTextEdit::paintEvent(event);
}

void SpacedTextView::wheelEvent(QWheelEvent* event)
{
    // The scroll view around it scrolls, and the text never zooms.
    event->ignore();
}

void SpacedTextView::followSoftInk()
{
    // The style's soft ink for the appearance this view is drawn in.
    const QColor& soft = Palette::inkSoft().resolve(StyleEnvironment::isDark(this));
    if (palette().color(QPalette::Text) == soft && palette().color(QPalette::Base) == Qt::transparent) {
        return;
    }
    QPalette own;
    own.setColor(QPalette::Text, soft);
    own.setColor(QPalette::Base, Qt::transparent);
    setPalette(own);
}

void SpacedTextView::remeasure()
{
    m_heights.clear();
    m_probe.reset();
    updateGeometry();
}

} // namespace jg
