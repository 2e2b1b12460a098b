#pragma once

#include "JournalGlimm/Style/NoticeCard.h"

#include <functional>
#include <optional>
#include <QString>

namespace jg {

class HomeText;
class NoticeButton;

// The cards of the entry page (a failed run, a run held for sign-in, a failed
// action): a symbol, a sentence of at most three lines taking the width
// there is, and up to two buttons at the trailing end (a plain one, then one
// filled with its colour), on the tinted notice card.
class EntryNoticeCard : public NoticeCard {
    Q_OBJECT

public:
    static constexpr int inset = 12;
    static constexpr int spacing = 12;
    static constexpr int maximumLines = 3;
    static constexpr double radius = 10;
    static constexpr double symbolSide = 16;

    struct Content {
        QString message;
        // Shown when set.
        std::optional<QString> plainButton;
        std::optional<QString> filledButton;

        bool operator==(const Content&) const = default;
    };

    // The card tinted `tint`, its symbol `systemImage` in `symbolColor`, its
    // filled button in `buttonFill`.
    EntryNoticeCard(const DynamicColor& tint, QString systemImage, const DynamicColor& symbolColor,
                    const DynamicColor& buttonFill, QWidget* parent = nullptr);

    const Content& content() const { return m_content; }
    void setContent(const Content& content);

    HomeText* message() const { return m_message; }
    NoticeButton* plainButton() const { return m_plain; }
    NoticeButton* filledButton() const { return m_filled; }

signals:
    void plainClicked();
    void filledClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_systemImage;
    const DynamicColor& m_symbolColor;
    QWidget* m_symbol;
    HomeText* m_message;
    NoticeButton* m_plain;
    NoticeButton* m_filled;
    Content m_content;
};

} // namespace jg
