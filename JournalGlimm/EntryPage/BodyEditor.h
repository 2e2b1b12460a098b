#pragma once

#include "JournalGlimm/EntryPage/EntryPageSources.h"
#include "JournalGlimm/Model/ModelRecords.h"

#include <optional>
#include <QString>
#include <QTextEdit>

namespace jg {

class EntryFindBar;
struct Entry;

// The editor of an entry's text. Typing saves 1 s after the last key (on the
// model's clock); leaving the editor or hiding it saves at once. A change of
// the stored text arriving while the user types leaves the draft alone; when
// the draft is saved over it, the other text is first kept as a conflict
// copy of the entry, so neither version is lost.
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

    // The display text changed underneath: taken into the editor only while
    // the user is neither in it nor waiting for a save.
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
    // Remembers the stored revision and text the draft starts from.
    void adoptBase(const Entry& entry);
    void keepConflictCopy(const Entry& other);

    EntryPageSources m_sources;
    QString m_entryID;
    QString m_text;
    std::optional<quint64> m_saveWake;
    std::optional<quint64> m_answerWake;
    EntryFindBar* m_findBar;
    // The stored revision and display text the draft started from, and the
    // draft as it started (or was last saved).
    qint64 m_baseRevision = 0;
    QString m_baseText;
    QString m_startDraft;
};

} // namespace jg
