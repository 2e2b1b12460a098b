/*
 * Searches and replaces text in an entry's QTextEdit from a small bar, and keeps one process-wide
 * record of the current editor, bar and entry, through which the static methods reach the text.
 * Typing, the buttons and the keys lead to find, replace or close. Find starts from the editor's
 * own cursor and leaves the match selected there, so the editor's selection is the search position
 * and the bar keeps none of its own. The match count is not stored either: refreshStatus rescans
 * the text for it.
 */
#include "JournalGlimm/EntryPage/EntryFindBar.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Typography.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace jg {

namespace {

// The one registration: GUI thread only.
struct Registration {
    // Both pointers are QPointers, so a destroyed editor or bar reads as null here even before
    // unregister. The entry ID is a plain value and stays until the next registration or a
    // matching unregister.
    QPointer<QTextEdit> textView;
    QPointer<EntryFindBar> bar;
    std::optional<QString> entryID;
};

Registration& registration()
{
    static Registration current;
    return current;
}

QToolButton* barButton(const QString& title, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(title);
    button->setAccessibleName(title);
    button->setAutoRaise(false);
    // Focus by Tab only: a click on a button leaves the caret in the search or replace field, so
    // typing can go on.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

} // namespace

// MARK: - The registration

void EntryFindBar::registerEditor(QTextEdit* textView, EntryFindBar* bar, const QString& entryID)
{
    // Overwrites the whole record, so the previous editor need not withdraw first.
    registration() = {textView, bar, entryID};
}

void EntryFindBar::unregister(QTextEdit* textView, const QString& entryID)
{
    Registration& current = registration();
    if (!current.entryID || *current.entryID != entryID) {
        return;
    }
    // The same entry may have been registered again with a new editor; the old editor's late call
    // must then change nothing. With a null `textView` the entry ID alone decides.
    if (textView != nullptr && textView != current.textView) {
        return;
    }
    current = {};
}

QTextEdit* EntryFindBar::textView()
{
    return registration().textView;
}

std::optional<QString> EntryFindBar::entryID()
{
    return registration().entryID;
}

bool EntryFindBar::show(bool replace)
{
    const Registration& current = registration();
    // isVisible also covers the ancestors, so an editor on a hidden page counts as absent.
    if (!current.textView || !current.bar || !current.textView->isVisible()) {
        return false;
    }
    current.bar->open(replace);
    return true;
}

std::optional<QString> EntryFindBar::selectedText()
{
    const QTextEdit* view = registration().textView;
    if (view == nullptr || !view->isVisible()) {
        return std::nullopt;
    }
    const QTextCursor cursor = view->textCursor();
    if (!cursor.hasSelection()) {
        return std::nullopt;
    }
    // Paragraph separators of the document read as the line breaks they are.
    return cursor.selectedText().replace(QChar::ParagraphSeparator, u'\n');
}

bool EntryFindBar::editorHasFocus()
{
    QTextEdit* view = registration().textView;
    return view != nullptr && view->isVisible() && view->window()->isActiveWindow() &&
           QApplication::focusWidget() == view;
}

bool EntryFindBar::findBarHasFocus()
{
    const Registration& current = registration();
    QWidget* focus = QApplication::focusWidget();
    // isAncestorOf is false for the bar itself, so this asks about the fields and buttons inside
    // it.
    return current.textView && current.bar && focus != nullptr && current.bar->isAncestorOf(focus);
}

// MARK: - The bar

EntryFindBar::EntryFindBar(QTextEdit& editor, QWidget* parent)
    : QWidget(parent), m_editor(editor), m_search(new QLineEdit), m_status(new QLabel),
      m_replaceRow(new QWidget), m_replace(new QLineEdit)
{
    setAutoFillBackground(false);
    // The interface's font, not the serif of the text it sits over.
    setFont(Typography::meta());
    m_search->setPlaceholderText(L10n::string(QStringLiteral("Find")));
    m_search->setAccessibleName(L10n::string(QStringLiteral("Find")));
    m_search->setClearButtonEnabled(true);
    m_replace->setPlaceholderText(L10n::string(QStringLiteral("Replace")));
    m_replace->setAccessibleName(L10n::string(QStringLiteral("Replace")));
    m_status->setForegroundRole(QPalette::PlaceholderText);

    m_caseButton = barButton(QStringLiteral("Aa"), this);
    m_caseButton->setCheckable(true);
    m_caseButton->setToolTip(L10n::string(QStringLiteral("Match Case")));
    m_caseButton->setAccessibleName(L10n::string(QStringLiteral("Match Case")));
    QToolButton* previous = barButton(QStringLiteral("\u2039"), this);
    previous->setToolTip(L10n::string(QStringLiteral("Previous")));
    previous->setAccessibleName(L10n::string(QStringLiteral("Previous")));
    QToolButton* next = barButton(QStringLiteral("\u203A"), this);
    next->setToolTip(L10n::string(QStringLiteral("Next")));
    next->setAccessibleName(L10n::string(QStringLiteral("Next")));
    QToolButton* done = barButton(L10n::string(QStringLiteral("Done")), this);
    QToolButton* replaceOne = barButton(L10n::string(QStringLiteral("Replace")), this);
    QToolButton* replaceEvery = barButton(L10n::string(QStringLiteral("All")), this);
    replaceEvery->setToolTip(L10n::string(QStringLiteral("Replace All")));
    replaceEvery->setAccessibleName(L10n::string(QStringLiteral("Replace All")));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);
    auto* findRow = new QHBoxLayout;
    findRow->setSpacing(spacing);
    findRow->addWidget(m_search, 1);
    findRow->addWidget(m_caseButton);
    findRow->addWidget(m_status);
    findRow->addWidget(previous);
    findRow->addWidget(next);
    findRow->addWidget(done);
    // Adding the row to the bar's layout makes the bar the parent of the widgets created without
    // one, so Qt deletes them with it.
    column->addLayout(findRow);
    auto* replaceRow = new QHBoxLayout(m_replaceRow);
    replaceRow->setContentsMargins(0, 0, 0, 0);
    replaceRow->setSpacing(spacing);
    replaceRow->addWidget(m_replace, 1);
    replaceRow->addWidget(replaceOne);
    replaceRow->addWidget(replaceEvery);
    column->addWidget(m_replaceRow);

    // Unlike textChanged, textEdited is silent for setText, so filling the field from code does
    // not move the editor's selection.
    connect(m_search, &QLineEdit::textEdited, this, &EntryFindBar::searchAsTyped);
    connect(m_search, &QLineEdit::returnPressed, this, &EntryFindBar::findNext);
    connect(m_replace, &QLineEdit::returnPressed, this, &EntryFindBar::replace);
    connect(m_caseButton, &QAbstractButton::toggled, this, &EntryFindBar::setCaseSensitive);
    connect(previous, &QAbstractButton::clicked, this, &EntryFindBar::findPrevious);
    connect(next, &QAbstractButton::clicked, this, &EntryFindBar::findNext);
    connect(done, &QAbstractButton::clicked, this, &EntryFindBar::close);
    connect(replaceOne, &QAbstractButton::clicked, this, &EntryFindBar::replace);
    connect(replaceEvery, &QAbstractButton::clicked, this, &EntryFindBar::replaceAll);
    // A hidden bar skips the rescan on each edit; open makes up for it. The connection belongs to
    // the document the editor has now and would not follow a later setDocument.
    connect(m_editor.document(), &QTextDocument::contentsChanged, this, [this] {
        if (isVisible()) {
            refreshStatus();
        }
    });
    // Key presses go to the focused field, so the bar must filter both fields to see Escape and
    // Shift+Return first.
    m_search->installEventFilter(this);
    m_replace->installEventFilter(this);
    // Hidden explicitly, since a child widget that was never hidden appears together with its
    // parent.
    hide();
}

void EntryFindBar::open(bool replace)
{
    m_replaceRow->setVisible(replace);
    // Read before setVisible, so that opening a bar already shown, perhaps to add the replace row,
    // does not emit shownChanged again.
    const bool wasShown = isVisible();
    // Within this class the name `show` means the static show(bool), which hides QWidget's own.
    setVisible(true);
    raise();
    adjustSize();
    if (!wasShown) {
        emit shownChanged(true);
    }
    m_search->setFocus(Qt::ShortcutFocusReason);
    m_search->selectAll();
    refreshStatus();
}

void EntryFindBar::close()
{
    // Without this check, closing a hidden bar would emit the signal again and pull the focus into
    // the editor.
    if (!isVisible()) {
        return;
    }
    hide();
    emit shownChanged(false);
    m_editor.setFocus(Qt::ShortcutFocusReason);
}

bool EntryFindBar::isReplacing() const
{
    // isVisibleTo reads the row's state relative to the bar, which survives while the bar is
    // hidden; hence the separate isVisible.
    return isVisible() && m_replaceRow->isVisibleTo(this);
}

void EntryFindBar::setCaseSensitive(bool caseSensitive)
{
    // setChecked emits toggled, which calls this method again. That inner call finds the states
    // equal and only refreshes, so the recursion ends there.
    if (m_caseButton->isChecked() != caseSensitive) {
        m_caseButton->setChecked(caseSensitive);
    }
    refreshStatus();
}

QTextDocument::FindFlags EntryFindBar::flags() const
{
    return m_caseButton->isChecked() ? QTextDocument::FindCaseSensitively : QTextDocument::FindFlags();
}

bool EntryFindBar::find(bool backward)
{
    const QString needle = m_search->text();
    if (needle.isEmpty()) {
        return false;
    }
    QTextDocument& document = *m_editor.document();
    const QTextCursor from = m_editor.textCursor();
    QTextDocument::FindFlags options = flags();
    if (backward) {
        options |= QTextDocument::FindBackward;
    }
    // With a selection, Qt searches forward from its end and backward from its start, so the
    // current match is not found again at once. In "cat dog cat" with the last "cat" selected, the
    // forward search starts at 11, finds nothing, and the second search from 0 selects the first
    // "cat". A sole match wraps to itself and still returns true.
    QTextCursor found = document.find(needle, from, options);
    if (found.isNull()) {
        // Wrap around: from the other end of the text.
        QTextCursor end(&document);
        end.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
        found = document.find(needle, end, options);
    }
    if (found.isNull()) {
        return false;
    }
    m_editor.setTextCursor(found);
    m_editor.ensureCursorVisible();
    return true;
}

bool EntryFindBar::findNext()
{
    const bool found = find(false);
    refreshStatus();
    return found;
}

bool EntryFindBar::findPrevious()
{
    const bool found = find(true);
    refreshStatus();
    return found;
}

bool EntryFindBar::selectionMatches() const
{
    const QTextCursor cursor = m_editor.textCursor();
    // Compares the whole selection, with the same case rule as flags: "Cat" matches "cat" until
    // "Aa" is on, while a selected "cats" does not.
    return cursor.hasSelection() &&
           cursor.selectedText().compare(
               m_search->text(), m_caseButton->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

bool EntryFindBar::replace()
{
    if (m_search->text().isEmpty()) {
        return false;
    }
    // When the selection is not a match, nothing is replaced and the call only moves to the next
    // match; a second call then replaces that one.
    if (selectionMatches()) {
        QTextCursor cursor = m_editor.textCursor();
        cursor.insertText(m_replace->text());
        // insertText replaces the selection and leaves the cursor behind the new text, so findNext
        // goes on from there. Its result is returned, so replacing the last match gives false
        // although the text changed.
        m_editor.setTextCursor(cursor);
    }
    return findNext();
}

int EntryFindBar::replaceAll()
{
    const QString needle = m_search->text();
    if (needle.isEmpty()) {
        return 0;
    }
    QTextDocument& document = *m_editor.document();
    QTextCursor edit(&document);
    int replaced = 0;
    QTextCursor found = document.find(needle, 0, flags());
    if (!found.isNull()) {
        // An edit block covers the whole document, so the insertions made through `found` join the
        // block opened on `edit`. Opening it only after a first match avoids an empty undo step.
        edit.beginEditBlock();
        while (!found.isNull()) {
            // The search goes through the text once and does not wrap. Removing "ab" from "aabb"
            // leaves "ab", which starts before the cursor and stays: the result is 1.
            found.insertText(m_replace->text());
            ++replaced;
            // Go on after the inserted text, so a replacement that contains
            // the search text is not replaced again.
            found = document.find(needle, found.position(), flags());
        }
        edit.endEditBlock();
    }
    refreshStatus();
    return replaced;
}

int EntryFindBar::matchCount() const
{
    const QString needle = m_search->text();
    if (needle.isEmpty()) {
        return 0;
    }
    const QTextDocument& document = *m_editor.document();
    int count = 0;
    // Each search starts at the end of the last match, so overlapping matches count once: "aa" in
    // "aaa" gives 1, as replaceAll would replace it.
    for (QTextCursor found = document.find(needle, 0, flags()); !found.isNull();
         found = document.find(needle, found.selectionEnd(), flags())) {
        ++count;
    }
    return count;
}

void EntryFindBar::searchAsTyped()
{
    // Typing widens the match in place: look again from where it starts.
    QTextCursor from = m_editor.textCursor();
    // With "ca" selected at 10 to 12, typing "t" must search from 10 to reach "cat" there; from 12
    // it would be skipped. An emptied search field also ends here, with the selection dropped.
    from.setPosition(from.selectionStart());
    m_editor.setTextCursor(from);
    if (!find(false)) {
        QTextCursor none = m_editor.textCursor();
        none.clearSelection();
        m_editor.setTextCursor(none);
    }
    refreshStatus();
}

void EntryFindBar::refreshStatus()
{
    if (m_search->text().isEmpty()) {
        m_status->clear();
        return;
    }
    const int count = matchCount();
    m_status->setText(count == 0   ? L10n::string(QStringLiteral("Not found"))
                      : count == 1 ? L10n::string(QStringLiteral("1 match"))
                                   : L10n::format(QStringLiteral("%d matches"), count));
}

void EntryFindBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool dark = StyleEnvironment::isDark(this);
    painter.fillRect(rect(), Palette::paperDeep().resolve(dark));
    // A line one pixel high along the lower edge: at a height of 40 it fills y = 39.
    painter.fillRect(QRect(0, height() - 1, width(), 1), Palette::rule().resolve(dark));
}

bool EntryFindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        // QLineEdit emits returnPressed with Shift held too, which would run findNext; returning
        // true keeps the key from the field. Key_Enter is the one on the keypad.
        if (watched == m_search && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers().testFlag(Qt::ShiftModifier)) {
            findPrevious();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace jg
