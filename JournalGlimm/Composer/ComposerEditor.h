#pragma once

#include "JournalGlimm/EntryPage/SpacedLines.h"

#include <QTextEdit>

namespace jg {

// The composer's text editor: plain serif text on the paper, with 6 px
// between lines, and the placeholder "What's on your mind?" in italics while
// the text is empty (a single space hides it). The placeholder is painted,
// so clicks reach the editor and screen readers read only the text. A text
// edit in plain-text mode rather than a plain-text edit, whose layout
// ignores line spacing; pasted formatting is dropped.
class ComposerEditor final : public QTextEdit {
    Q_OBJECT

public:
    static constexpr double lineSpacing = SpacedLines::spacing;

    explicit ComposerEditor(QWidget* parent = nullptr);

    // The body size in pixels, already within its limits.
    void setBodySize(double size);
    double bodySize() const { return m_bodySize; }
    // Replaces the text (cursor at the end) unless it already reads so.
    void setText(const QString& text);
    QString placeholder() const;
    bool showsPlaceholder() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void spaceLines();

    double m_bodySize = 0;
};

} // namespace jg
