#pragma once

#include <QScrollArea>

namespace jg {

class SpacedTextView;

// The raw version of an entry's words, read-only and selectable: what the
// speech-to-text service heard, or the text as typed. Shown in place of the
// editor while the version switch asks for it.
class RawTextPanel final : public QScrollArea {
    Q_OBJECT

public:
    static constexpr int verticalPadding = 6;

    explicit RawTextPanel(QWidget* parent = nullptr);

    // The raw text, its size, and whether the entry was typed (which names
    // the panel for screen readers).
    void setInputs(const QString& raw, double fontSize, bool typed);
    QString shownText() const;
    SpacedTextView* textView() const { return m_text; }

private:
    SpacedTextView* m_text;
};

} // namespace jg
