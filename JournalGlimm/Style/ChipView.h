#pragma once

#include "JournalGlimm/Style/DynamicColor.h"

#include <optional>
#include <QRectF>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace jg {

// The small capsule label of statuses and notices ("Synced", "Paused", a
// re-run's undo): a spinner or a symbol, then one line of text, in the tone's
// colour on a capsule of the same colour at 13 %. A chip keeps its ideal
// size: it never wraps and never shrinks in a narrow layout.
class ChipView : public QWidget {
    Q_OBJECT

public:
    // Each tone is one colour for the text, the symbol and the tint.
    enum class Tone { violet, red, green, gray };
    static const DynamicColor& color(Tone tone);

    static constexpr double height = 22;
    static constexpr double sidePadding = 10;
    static constexpr double spacing = 4;
    static constexpr double tintOpacity = 0.13;
    // The spinner keeps the room of a mini spinner and is drawn at 0.8 of it.
    static constexpr double spinnerSide = 12;
    static constexpr double spinnerScale = 0.8;
    static constexpr double symbolSide = 11;

    // Where the parts go, for a chip whose top-left corner is the origin.
    struct Layout {
        QRectF capsule;
        std::optional<QRectF> spinner; // the room; the spinner is drawn smaller
        std::optional<QRectF> symbol;
        QRectF text;

        bool operator==(const Layout&) const = default;
    };
    // The spinner wins over the symbol; with neither, the text stands alone.
    static Layout layout(const QString& text, bool spinner, const std::optional<QString>& systemImage);

    explicit ChipView(QString text, Tone tone = Tone::violet, bool spinner = false,
                      std::optional<QString> systemImage = std::nullopt, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    Tone tone() const { return m_tone; }
    bool spinner() const { return m_spinner; }
    const std::optional<QString>& systemImage() const { return m_systemImage; }
    void setText(const QString& text);
    void setTone(Tone tone);
    void setSpinner(bool spinner);
    void setSystemImage(const std::optional<QString>& systemImage);

    // Measures again and repaints (after any change of what it shows).
    void refresh();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Turns while the spinner shows and motion is allowed.
    void updateTurning();

    QString m_text;
    Tone m_tone;
    bool m_spinner;
    std::optional<QString> m_systemImage;
    QTimer m_turn;
};

} // namespace jg
