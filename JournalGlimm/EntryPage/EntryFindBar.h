#pragma once

#include <optional>
#include <QPointer>
#include <QString>
#include <QTextDocument>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QTextEdit;

namespace jg {

// The find bar of an entry's text, at the top of its editor: a search field
// with the previous and next match, and in replace mode a second row with
// Replace and Replace All. Searching ignores letter case unless "Aa" is on
// and wraps around the text; Replace All is one step of the editor's undo.
// Replacing edits the editor's text like typing, so it is saved the same way.
//
// At most one editor is registered with the bar's class at a time (the
// latest wins): the entry editor registers itself with its bar when it
// comes on screen and withdraws when it goes. The menu's find commands
// reach the entry's text through that registration.
class EntryFindBar final : public QWidget {
    Q_OBJECT

public:
    static constexpr int padding = 6;
    static constexpr int spacing = 6;

    // The bar works on `editor`'s document; it starts hidden.
    explicit EntryFindBar(QTextEdit& editor, QWidget* parent = nullptr);

    // MARK: The registration

    // Makes `textView` (showing `entryID`, with `bar` at its top) the
    // registered editor.
    static void registerEditor(QTextEdit* textView, EntryFindBar* bar, const QString& entryID);
    // Withdraws the registration of `entryID`'s editor: nothing when another
    // entry (or, with `textView` given, another editor) is registered now, so
    // a page going away never clears a newer page's registration.
    static void unregister(QTextEdit* textView, const QString& entryID);
    // None once the editor is gone.
    static QTextEdit* textView();
    static std::optional<QString> entryID();
    // Opens the registered editor's bar, with the replace row when
    // `replace`; false when no registered editor is on screen.
    static bool show(bool replace);
    // The registered editor's selected text; none without a selection.
    static std::optional<QString> selectedText();
    // The registered editor has the keyboard focus of the active window.
    static bool editorHasFocus();
    // The keyboard focus is inside the registered editor's find bar.
    static bool findBarHasFocus();

    // MARK: The bar

    // Shows the bar (and the replace row when `replace`) with the search
    // field focused and its text selected.
    void open(bool replace);
    // Hides the bar and gives the focus back to the editor.
    void close();
    bool isReplacing() const;

    // Selects the next (or previous) match after (before) the selection,
    // wrapping around; false when the text has none.
    bool findNext();
    bool findPrevious();
    // Replaces the selected match and moves to the next one; false when the
    // text has no match.
    bool replace();
    // Replaces every match in one undo step; returns how many.
    int replaceAll();
    // How many matches the text holds.
    int matchCount() const;

    void setCaseSensitive(bool caseSensitive);
    QLineEdit* searchField() const { return m_search; }
    QLineEdit* replaceField() const { return m_replace; }
    QLabel* status() const { return m_status; }

signals:
    // The bar was shown or hidden: the editor makes room for it.
    void shownChanged(bool shown);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTextDocument::FindFlags flags() const;
    bool find(bool backward);
    bool selectionMatches() const;
    void searchAsTyped();
    void refreshStatus();

    QTextEdit& m_editor;
    QLineEdit* m_search;
    QAbstractButton* m_caseButton;
    QLabel* m_status;
    QWidget* m_replaceRow;
    QLineEdit* m_replace;
};

} // namespace jg
