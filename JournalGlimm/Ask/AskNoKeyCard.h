#pragma once

#include "JournalGlimm/Style/NoticeCard.h"

#include <functional>

class QPushButton;

namespace jg {

class TokenLabel;

// The notice of the Ask sheet while no assistant can answer: asking needs a
// DeepSeek key, with a way to the settings where it is added. An accent
// notice card spanning the width it is given. The weekly-reflection sheet
// shows the same card with its own title and text.
class AskNoKeyCard : public NoticeCard {
    Q_OBJECT

public:
    static constexpr double radius = 10;
    static constexpr int padding = 14;
    static constexpr int spacing = 12;
    static constexpr int textSpacing = 6;
    static constexpr int buttonTopSpace = 4;
    static constexpr double symbolSide = 15;
    static constexpr double titleSize = 16;
    static constexpr double textSize = 12;

    explicit AskNoKeyCard(std::function<void()> openSettings, QWidget* parent = nullptr);
    // The card with another title and text (both already looked up).
    AskNoKeyCard(const QString& title, const QString& text, std::function<void()> openSettings,
                 QWidget* parent = nullptr);

    TokenLabel* title() const { return m_title; }
    TokenLabel* text() const { return m_text; }
    QPushButton* openSettingsButton() const { return m_button; }
    // Where the key symbol is painted.
    QRectF symbolRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void tintButton();

    QWidget* m_symbol;
    TokenLabel* m_title;
    TokenLabel* m_text;
    QPushButton* m_button;
};

} // namespace jg
