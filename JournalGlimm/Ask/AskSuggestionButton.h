#pragma once

#include <functional>
#include <QAbstractButton>
#include <QColor>
#include <QString>

namespace jg {

class DynamicColor;

// One suggested question of the empty Ask conversation: a speech-bubble
// symbol and the question on a faint accent capsule that deepens under the
// pointer, the text turning to the accent's text colour. A click runs the
// button's action.
class AskSuggestionButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr double height = 30;
    static constexpr double sidePadding = 12;
    static constexpr double spacing = 8;
    static constexpr double symbolSide = 12;
    static constexpr double textSize = 14.5;
    static constexpr double restingOpacity = 0.07;
    static constexpr double hoverOpacity = 0.12;

    // What one paint draws with.
    struct Look {
        double fillOpacity = 0;
        const DynamicColor* text = nullptr;
        const DynamicColor* symbol = nullptr;

        bool operator==(const Look&) const = default;
    };
    static Look look(bool hovering);

    AskSuggestionButton(const QString& text, std::function<void()> action, QWidget* parent = nullptr);

    bool isHovering() const { return m_hovering; }
    // The look of the latest paint; tests read what was really drawn.
    const Look& paintedLook() const { return m_painted; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovering(bool hovering);

    bool m_hovering = false;
    Look m_painted;
};

} // namespace jg
