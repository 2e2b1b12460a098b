#pragma once

#include "JournalGlimm/Home/HomeButton.h"

namespace jg {

class DynamicColor;

// A button of the home page's notices. The main one is filled with its
// colour and titled in white, or in dark ink on a light fill; the second one
// is a plain paper button with a hairline, titled in ink. Both dim a little
// while pressed.
class NoticeButton : public HomeButton {
    Q_OBJECT

public:
    static constexpr double radius = 6;
    static constexpr double sidePadding = 10;
    static constexpr double height = 24;

    // `fill` none: the plain second button.
    NoticeButton(const QString& title, const DynamicColor* fill, QWidget* parent = nullptr);

    // The fill of a main button; null for a second one.
    const DynamicColor* fill() const { return m_fill; }
    // The title's colour on the fill, white unless set (a light fill takes
    // its own "on" colour).
    void setTitleColor(const DynamicColor* color);
    // Null: white.
    const DynamicColor* titleColor() const { return m_titleColor; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const DynamicColor* m_fill;
    const DynamicColor* m_titleColor = nullptr;
};

} // namespace jg
