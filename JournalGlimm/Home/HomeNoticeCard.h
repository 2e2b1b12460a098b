#pragma once

#include "JournalGlimm/Style/NoticeCard.h"

#include <functional>
#include <optional>
#include <QString>

namespace jg {

class HomeText;
class NoticeButton;

// One notice at the foot of the home page: a symbol in the tint, the message
// in at most four lines, and up to two buttons that resolve it, on the
// tinted notice card. Never wider than 480 px. The main button takes the
// record bar's red on a card tinted with record, the controls' tint on any
// other.
class HomeNoticeCard : public NoticeCard {
    Q_OBJECT

public:
    static constexpr int inset = 12;
    static constexpr int spacing = 12;
    static constexpr int widest = 480;
    static constexpr int maximumLines = 4;
    static constexpr double symbolSide = 18;

    struct Content {
        QString systemImage;
        // Localised.
        QString message;
        std::optional<QString> buttonTitle;
        std::optional<QString> secondaryTitle;

        bool operator==(const Content&) const = default;
    };

    // The colour of the main button on a card of `tint`.
    static const DynamicColor& mainButtonFill(const DynamicColor& tint);

    HomeNoticeCard(const DynamicColor& tint, QWidget* parent = nullptr);

    const DynamicColor& tint() const { return m_cardTint; }
    const Content& content() const { return m_content; }
    void setContent(const Content& content);
    // What the buttons do; set them again whenever the content changes.
    void setActions(std::function<void()> action, std::function<void()> secondaryAction);

    HomeText* message() const { return m_message; }
    // Hidden while the content has no such button.
    NoticeButton* mainButton() const { return m_main; }
    NoticeButton* secondaryButton() const { return m_secondary; }

    QSize sizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const DynamicColor& m_cardTint;
    Content m_content;
    QWidget* m_symbol;
    HomeText* m_message;
    NoticeButton* m_secondary;
    NoticeButton* m_main;
    std::function<void()> m_action;
    std::function<void()> m_secondaryAction;
};

} // namespace jg
