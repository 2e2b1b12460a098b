#pragma once

#include <functional>
#include <QLineEdit>

namespace jg {

// The inline field that renames one tag in the tag list. It keeps Return
// and Escape to itself, so neither reaches the sheet around it: Return
// commits, Escape cancels and the sheet stays open. Losing the focus
// cancels too and never writes.
class TagRenameField final : public QLineEdit {
    Q_OBJECT

public:
    explicit TagRenameField(QWidget* parent = nullptr);

    std::function<void()> onCommit;
    std::function<void()> onCancel;

    // Takes the keyboard focus on the next turn of the event loop, once the
    // list has placed the field.
    void focusSoon();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Set once Return or Escape ended the rename, so the focus leaving the
    // closing field cancels nothing further.
    bool m_ended = false;
};

} // namespace jg
