#pragma once

#include <QScrollArea>

class QLabel;

namespace jg {

class SpacedTextView;

// The raw version of an entry's words, read-only and selectable: what the
// speech-to-text service heard, or the text as typed. Shown in place of the
// editor while the version switch asks for it, and in place of the editor
// for a text too long to edit (TextLayoutBounds). A note above the words
// says so when the text is too long to edit or to show in full.
class RawTextPanel final : public QScrollArea {
    Q_OBJECT

public:
    static constexpr int verticalPadding = 6;
    static constexpr int noteSpacing = 8;

    explicit RawTextPanel(QWidget* parent = nullptr);

    // The raw text, its size, and whether the entry was typed (which names
    // the panel for screen readers).
    void setInputs(const QString& raw, double fontSize, bool typed);
    // The entry's display text where the editor cannot take it.
    void setLongText(const QString& text, double fontSize);
    QString shownText() const;
    SpacedTextView* textView() const { return m_text; }
    // The note above the words; empty while none is shown.
    QString note() const;

private:
    void setText(const QString& text, double fontSize);
    void showNote(bool editable);

    SpacedTextView* m_text;
    QLabel* m_note;
};

} // namespace jg
