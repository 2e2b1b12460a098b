#pragma once

#include "JournalCore/Entries/Entry.h"
#include "JournalGlimm/EntryPage/EntryPageSources.h"
#include "JournalGlimm/Model/ModelRecords.h"

#include <optional>
#include <QString>
#include <QTextEdit>

namespace jg {

class EntryFindBar;

// The editor of an entry's text. Typing saves 1 s after the last key (on the
// model's clock); leaving the editor or hiding it saves at once.
//
// A save only ever replaces the stored texts the editor started from (those
// it showed, or saved last). When they changed underneath (a sync installed
// another computer's version, a replace across the journal), the editor
// shows the stored text instead, also while the user types in it, and a
// draft typed since the last save is kept as a conflict copy of the entry,
// as sync keeps a losing version: neither text is lost, and the other
// computer's is not undone by the next keystroke.
//
// Its find bar sits at its top. While it is on screen it is the editor that
// in-entry find reaches (EntryFindBar's registration), and it answers the
// model's find requests for its entry.
//
// Its lines are 6 px further apart than the font's own spacing: it is a
// text edit in plain-text mode rather than a plain-text edit, whose layout
// ignores line spacing. Pasted formatting is dropped.
class BodyEditor final : public QTextEdit {
    Q_OBJECT

public:
    static constexpr double saveDelaySeconds = 1;

    // `text`: the entry's display text as the page computed it.
    BodyEditor(EntryPageSources sources, QString entryID, const QString& text, double fontSize,
               QWidget* parent = nullptr);
    ~BodyEditor() override;

    // The display text as the page computed it now. A text that moved on
    // from the one the editor started from replaces the draft (see above).
    void setText(const QString& text);
    const QString& text() const { return m_text; }
    void setFontSize(double fontSize);
    QString draft() const { return toPlainText(); }
    bool isSavePending() const { return m_saveWake.has_value(); }

    // Saves 1 s from now, unless the draft is the text shown; every call
    // restarts the second.
    void scheduleSave();
    // Saves now, cancelling a pending save, unless the entry is gone or is
    // being processed (then the draft is dropped).
    void flush();

    EntryFindBar* findBar() const { return m_findBar; }
    // Opens the find bar for a request of this entry, trying every 50 ms on
    // the model's clock while it cannot yet (40 tries); the answered request
    // is cleared, and so is one still unanswered after the last try.
    void handleFindRequest(const std::optional<EntryFindRequest>& request);

signals:
    // A draft was kept as a conflict copy of the entry.
    void conflictCopyKept();

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void tryAnswer(const EntryFindRequest& request, int attempt);
    void cancelAnswer();
    // Replaces the whole text: the undo history starts anew.
    void replaceText(const QString& text);
    void placeFindBar();
    void cancelSave();
    void write(const QString& draft);
    // Shows the stored version, which replaced the one the draft started
    // from; a draft typed since the last save is kept first.
    void takeStoredVersion(const Entry& stored);
    // The draft and the version it started from, as a conflict copy;
    // false when it could not be written.
    bool keepDraft(const QString& draft);

    EntryPageSources m_sources;
    QString m_entryID;
    QString m_text;
    std::optional<quint64> m_saveWake;
    std::optional<quint64> m_answerWake;
    EntryFindBar* m_findBar;
    // The stored entry the draft started from (shown or last saved), and the
    // draft as it started.
    std::optional<Entry> m_base;
    QString m_startDraft;
};

} // namespace jg
