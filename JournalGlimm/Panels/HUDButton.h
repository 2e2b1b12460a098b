#pragma once

#include <optional>
#include <QAbstractButton>
#include <QString>

namespace jg {

// The capsule button of the recording panel: an optional symbol and a title
// that is never cut (a long translation widens the button). It never takes
// the keyboard focus, so a click leaves the other application's focus alone.
class HUDButton final : public QAbstractButton {
    Q_OBJECT

public:
    enum class Style { plain, emphasized, destructive };
    // What a button gives up so that a long translation fits its row
    // instead of being cut: nothing, its symbol, or its symbol and a pixel
    // of its title size.
    enum class Fit { full, withoutSymbol, small };

    static constexpr double height = 24;
    static constexpr double sidePadding = 9;
    static constexpr double spacing = 4;
    static constexpr double symbolSide = 9;
    // The design's 11.5 would be drawn at 12 px, where DejaVu Sans runs so
    // much wider than the design's font that the controls overflow the
    // panel; 11 px takes the room the design gives the titles.
    static constexpr double titleSize = 11;
    static constexpr double smallTitleSize = 10;
    static constexpr double disabledOpacity = 0.5;

    // `title` is already localised.
    HUDButton(const QString& title, const std::optional<QString>& systemImage, Style style,
              QWidget* parent = nullptr);

    Style style() const { return m_style; }
    const std::optional<QString>& systemImage() const { return m_systemImage; }
    void setTitle(const QString& title, const std::optional<QString>& systemImage);
    Fit fit() const { return m_fit; }
    void setFit(Fit fit);
    // Whether the symbol is drawn.
    bool showsSymbol() const { return m_systemImage.has_value() && m_fit == Fit::full; }

    // The width that shows the whole title.
    static double idealWidth(const QString& title, bool hasSymbol, Style style, Fit fit = Fit::full);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static QFont titleFont(Style style, Fit fit);

    std::optional<QString> m_systemImage;
    Style m_style;
    Fit m_fit = Fit::full;
};

} // namespace jg
