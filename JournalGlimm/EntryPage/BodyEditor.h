#pragma once

#include <optional>
#include <QPlainTextEdit>
#include <QString>

namespace jg {

class AppModel;
struct Entry;

// The editor of an entry's text. Typing saves 1 s after the last key (on the
// model's clock); leaving the editor or hiding it saves at once. A change of
// the stored text arriving while the user types leaves the draft alone; when
// the draft is saved over it, the other text is first kept as a conflict
// copy of the entry, so neither version is lost.
class BodyEditor final : public QPlainTextEdit {
    Q_OBJECT

public:
    static constexpr double saveDelaySeconds = 1;

    // `text`: the entry's display text as the page computed it.
    BodyEditor(AppModel& model, QString entryID, const QString& text, double fontSize,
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

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void cancelSave();
    void write(const QString& draft);
    // Remembers the stored revision and text the draft starts from.
    void adoptBase(const Entry& entry);
    void keepConflictCopy(const Entry& other);

    AppModel& m_model;
    QString m_entryID;
    QString m_text;
    std::optional<quint64> m_saveWake;
    // The stored revision and display text the draft started from, and the
    // draft as it started (or was last saved).
    qint64 m_baseRevision = 0;
    QString m_baseText;
    QString m_startDraft;
};

} // namespace jg
