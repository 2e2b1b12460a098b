/*
 * Keeps the full text apart from what QLabel shows: a new text or a resize runs elide(), which
 * fits the full text to the contents width and hands QLabel the result. Size hints and copying go
 * by the full text, so shortening never feeds back into the layout. The copy key and the context
 * menu both end in copy().
 */
#include "JournalGlimm/Style/MiddleElidedLabel.h"

#include "JournalGlimm/L10n/L10n.h"

#include <cmath>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

namespace jg {

MiddleElidedLabel::MiddleElidedLabel(Qt::Alignment alignment, QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setForegroundRole(QPalette::PlaceholderText);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setAlignment(alignment);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void MiddleElidedLabel::setFullText(const QString& text)
{
    if (text != m_fullText) {
        m_fullText = text;
        setToolTip(text);
        // The preferred width depends on the full text, so the layout has to ask again even if the
        // shown text stays the same.
        updateGeometry();
        elide();
    }
}

QSize MiddleElidedLabel::sizeHint() const
{
    // A little room beyond the words, so the whole text fits where the row
    // has room for it.
    return {int(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_fullText))) + 6,
            QLabel::sizeHint().height()};
}

QSize MiddleElidedLabel::minimumSizeHint() const
{
    // Far below the preferred width, so a layout can squeeze the label until hardly more than the
    // ellipsis is left.
    return {fontMetrics().horizontalAdvance(QStringLiteral("a…z")), 0};
}

void MiddleElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void MiddleElidedLabel::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy) && hasSelectedText()) {
        copy();
        return;
    }
    QLabel::keyPressEvent(event);
}

void MiddleElidedLabel::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addAction(L10n::string(QStringLiteral("Copy")), this, [this] { copy(); });
    menu.exec(event->globalPos());
}

void MiddleElidedLabel::elide()
{
    const QString shown = fontMetrics().elidedText(m_fullText, Qt::ElideMiddle, contentsRect().width());
    // Setting a QLabel's text drops the selection, so a resize that changes nothing leaves it
    // alone.
    if (shown != text()) {
        setText(shown);
    }
}

// A partial selection of the whole text copies what was selected.
void MiddleElidedLabel::copy()
{
    const bool elided = text() != m_fullText;
    // While shortened, even a selection of two letters copies the full text, because the selection
    // may include the ellipsis.
    QApplication::clipboard()->setText(elided || selectedText() == text() ? m_fullText : selectedText());
}

} // namespace jg
