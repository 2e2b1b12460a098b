#pragma once

#include "JournalGlimm/Settings/PreferenceEnums.h"
#include "JournalGlimm/Style/SelectableButton.h"

#include <functional>
#include <QFont>
#include <QRectF>

namespace jg {

// One card of the style picker: the style's miniature page, its name and a
// one-line description. A button: a click, Space or Return chooses the style.
// The chosen card has a 2 px accent border, an accent tint, an accent name
// and a check badge; hovering another card draws its border in the accent at
// 45 %. Screen readers hear "Paper, Warm and playful" and whether it is
// selected.
class StyleCard : public SelectableButton {
    Q_OBJECT

public:
    static constexpr double selectedTint = 0.08;
    static constexpr double hoverBorderOpacity = 0.45;
    static constexpr double shrinkLimit = 0.85;

    // The style's name and description in the interface language.
    static QString name(AppStyle style);
    static QString description(AppStyle style);

    struct Border {
        enum class Color { accent, rule } color;
        double opacity;
        double width;

        bool operator==(const Border&) const = default;
    };
    static Border border(bool selected, bool hovering);

    struct Layout {
        double radius = 0;
        QRectF card;
        QRectF swatch;
        QFont nameFont;
        QRectF name;
        QFont descriptionFont;
        QRectF description;
        QRectF badge; // the circle, present only when selected
        double badgeSymbolSize = 0;

        bool operator==(const Layout&) const = default;
    };
    static Layout layout(double width, bool large, bool selected);
    // The card's height for the variant; its width is what the row gives.
    static double idealHeight(bool large);

    // A description too wide for `width` is drawn smaller, down to 85 %, then
    // cut with an ellipsis, always on one line.
    struct FittedText {
        QString text;
        double scale = 1;

        bool operator==(const FittedText&) const = default;
    };
    static FittedText fitted(const QString& text, const QFont& font, double width);

    StyleCard(AppStyle style, bool selected, bool large, std::function<void()> choose,
              QWidget* parent = nullptr);

    AppStyle style() const { return m_style; }
    bool isLarge() const { return m_large; }
    bool isHovering() const { return m_hovering; }

    // Takes the name, description, tooltip and accessible label anew.
    void refresh();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setHovering(bool hovering);

    AppStyle m_style;
    bool m_large;
    bool m_hovering = false;
    std::function<void()> m_choose;
};

} // namespace jg
