/*
 * Shows selectable text in a scrolling column with an optional note above it. Both public setters
 * take the same path: the text goes in first, then the note is chosen, then the accessible name is
 * set. That order matters because the note may depend on whether the view had to shorten the text
 * it was just given.
 */
#include "JournalGlimm/EntryPage/RawTextPanel.h"

#include "JournalGlimm/EntryPage/ClearScrollArea.h"
#include "JournalGlimm/EntryPage/EntryFonts.h"
#include "JournalGlimm/EntryPage/SpacedTextView.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Style/Typography.h"

#include <QLabel>
#include <QVBoxLayout>

namespace jg {

RawTextPanel::RawTextPanel(QWidget* parent)
    : QScrollArea(parent), m_text(new SpacedTextView), m_note(new QLabel)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, verticalPadding, 0, verticalPadding);
    column->setSpacing(noteSpacing);
    m_note->setWordWrap(true);
    m_note->setFont(Typography::small());
    m_note->setForegroundRole(QPalette::PlaceholderText);
    // Hidden until showNote has something to say, so that no empty label takes room above the
    // text.
    m_note->hide();
    column->addWidget(m_note);
    column->addWidget(m_text);
    column->addStretch();
    ClearScrollArea::setUp(*this, content);
}

void RawTextPanel::setInputs(const QString& raw, double fontSize, bool typed)
{
    setText(raw, fontSize);
    // Passing true only rules out the note about editing; the panel itself stays read-only.
    showNote(true);
    setAccessibleName(
        L10n::string(typed ? QStringLiteral("Text as typed") : QStringLiteral("Original transcript")));
}

void RawTextPanel::setLongText(const QString& text, double fontSize)
{
    setText(text, fontSize);
    showNote(false);
    setAccessibleName(L10n::string(QStringLiteral("Entry text")));
}

void RawTextPanel::setText(const QString& text, double fontSize)
{
    m_text->setShownText(text);
    const QFont font = EntryFonts::body(fontSize);
    if (m_text->font() != font) {
        m_text->setFont(font);
    }
}

// The note about editing wins, even if the text is also shortened. With neither condition the note
// stays empty, which hides the label.
void RawTextPanel::showNote(bool editable)
{
    QString note;
    if (!editable) {
        note = L10n::string(QStringLiteral("This text is too long to edit here. The entry keeps all of it."));
    } else if (m_text->isShortened()) {
        note = L10n::string(
            QStringLiteral("This text is too long to show in full here. The entry keeps all of it."));
    }
    m_note->setText(note);
    m_note->setVisible(!note.isEmpty());
}

QString RawTextPanel::shownText() const
{
    return m_text->shownText();
}

QString RawTextPanel::note() const
{
    // Tests the label's own hidden state relative to the panel, so the answer also holds while the
    // panel is off screen.
    return m_note->isVisibleTo(this) ? m_note->text() : QString();
}

} // namespace jg
