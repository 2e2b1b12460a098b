/*
 * Keeps a line edit in step with a stored title without losing what is being typed. Titles come in
 * through setInputs(); Return, loss of focus and hiding lead to commit(), which passes the text to
 * the save callback. Both compare the text with m_shown to tell whether there is an unsaved edit.
 */
#include "JournalGlimm/EntryPage/TitleField.h"

#include "JournalGlimm/EntryPage/EditorFocus.h"
#include "JournalGlimm/L10n/L10n.h"

#include <QFocusEvent>

namespace jg {

TitleField::TitleField(Save save, QWidget* parent) : QLineEdit(parent), m_save(std::move(save))
{
    setFrame(false);
    QPalette clear;
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
    setAccessibleName(L10n::string(QStringLiteral("Title")));
    connect(this, &QLineEdit::returnPressed, this, &TitleField::commit);
}

void TitleField::setInputs(const QString& title, const QString& placeholder, const QFont& font, bool disabled)
{
    // With "Trip" shown, "Trip 2" typed and "Walk" arriving, the focused field keeps "Trip 2" and
    // m_shown stays "Trip", so leaving still commits.
    if (!m_primed || (title != m_title && (!hasFocus() || text() == m_shown))) {
        setText(title);
        setCursorPosition(0);
        m_shown = title;
    }
    m_primed = true;
    m_title = title;
    setPlaceholderText(placeholder);
    if (this->font() != font) {
        setFont(font);
    }
    setEnabled(!disabled);
}

void TitleField::commit()
{
    if (text() == m_shown) {
        return;
    }
    // Set before saving, so a setInputs() call made during the save finds no pending edit.
    m_shown = text();
    m_save(m_shown);
}

void TitleField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (EditorFocus::leavesField(event->reason())) {
        commit();
    }
}

void TitleField::hideEvent(QHideEvent* event)
{
    QLineEdit::hideEvent(event);
    commit();
}

} // namespace jg
