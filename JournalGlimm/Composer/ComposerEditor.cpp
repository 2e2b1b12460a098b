#include "JournalGlimm/Composer/ComposerEditor.h"

#include "JournalGlimm/EntryPage/EntryFonts.h"
#include "JournalGlimm/EntryPage/SpacedLines.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>

namespace jg {

ComposerEditor::ComposerEditor(QWidget* parent) : QTextEdit(parent)
{
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    QPalette clear = palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
    viewport()->setAutoFillBackground(false);
    // The text starts where the title above it starts.
    document()->setDocumentMargin(0);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setTabChangesFocus(false);
    setAccessibleName(L10n::string(QStringLiteral("Entry text")));
    setBodySize(EntryFonts::defaultBodySize);
    spaceLines();
}

void ComposerEditor::setBodySize(double size)
{
    if (size == m_bodySize) {
        return;
    }
    m_bodySize = size;
    setFont(EntryFonts::body(size));
    viewport()->update();
}

void ComposerEditor::setText(const QString& text)
{
    if (toPlainText() == text) {
        return;
    }
    setPlainText(text);
    spaceLines();
    moveCursor(QTextCursor::End);
}

QString ComposerEditor::placeholder() const
{
    return L10n::string(QStringLiteral("What's on your mind?"));
}

bool ComposerEditor::showsPlaceholder() const
{
    return document()->isEmpty();
}

void ComposerEditor::paintEvent(QPaintEvent* event)
{
    QTextEdit::paintEvent(event);
    if (!showsPlaceholder()) {
        return;
    }
    QPainter painter(viewport());
    QFont italic = EntryFonts::body(m_bodySize);
    italic.setItalic(true);
    painter.setFont(italic);
    painter.setPen(Palette::inkSoft().resolve(StyleEnvironment::isDark(this)));
    const QRectF line = document()
                            ->documentLayout()
                            ->blockBoundingRect(document()->firstBlock())
                            .translated(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    painter.drawText(QRectF(line.topLeft(), viewport()->size()),
                     Qt::AlignLeading | Qt::AlignTop | Qt::TextWordWrap, placeholder());
}

void ComposerEditor::spaceLines()
{
    SpacedLines::apply(*document());
}

} // namespace jg
