#pragma once

#include <QLineEdit>

namespace jg {

// The small field in which a new tag is typed, on an accent capsule. It
// reports its keys and leaving it; the tags row decides what they do.
class NewTagField final : public QLineEdit {
    Q_OBJECT

public:
    static constexpr int width = 90;
    static constexpr int height = 22;
    static constexpr double sidePadding = 10;
    static constexpr double tintOpacity = 0.1;

    explicit NewTagField(QWidget* parent = nullptr);

signals:
    void submitted();
    void escaped();
    // Backspace pressed in the empty field, once per press: a held key's
    // repeats are swallowed, so holding it cannot wipe every tag.
    void backspaceWhenEmpty();
    // The user went elsewhere (not another application taking the focus).
    void left();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace jg
