#pragma once

#include "JournalGlimm/Foundation/ModelClock.h"
#include "JournalGlimm/Settings/PreferenceEnums.h"

#include <functional>
#include <memory>
#include <optional>
#include <QRectF>
#include <QString>
#include <QWidget>

class QAbstractButton;

namespace jg {

class GlimmView;

// The "Entry ready" card, 340 × 76 px: the mascot or a pencil icon, the
// label "ENTRY READY" and the entry's name on one line, and a small close
// button in the corner. A click anywhere on the card, its margins included,
// opens the entry; the close button only takes the toast away.
class ToastView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 340;
    static constexpr int height = 76;
    static constexpr double leadingPadding = 12;
    // Keeps the text clear of the close button.
    static constexpr double trailingPadding = 30;
    static constexpr double spacing = 10;
    static constexpr double columnSpacing = 3;
    static constexpr double closeSide = 16;
    static constexpr double closeInset = 8;
    static constexpr double iconCircle = 40;
    static constexpr double pencilSide = 19;
    static constexpr double sparkleSide = 11;

    // What the figure on the left is.
    enum class Figure { mascot, pencilWithSparkle, pencil };
    // The mascot when a companion shows and the decoration is not minimal;
    // else the pencil, with the gold sparkle unless the decoration is minimal.
    static Figure figure(const std::optional<GlimmCharacter>& companion, DecorationLevel decoration);

    struct Layout {
        QRectF card;
        // The room the figure takes in the row; the mascot overhangs it.
        QRectF figureSlot;
        QRectF mascot;
        QRectF caps;
        QRectF message;
        QRectF close;
        QRectF sparkle;

        bool operator==(const Layout&) const = default;
    };
    static Layout layout();

    struct Content {
        // Read out by screen readers before the name.
        QString title;
        // The entry's name, shown on the card.
        QString message;
        std::optional<GlimmCharacter> companion;
        DecorationLevel decoration = DecorationLevel::playful;
    };

    // `open` runs on a click on the card, `close` on the close button.
    // `clock` paces the mascot.
    ToastView(Content content, std::function<void()> open, std::function<void()> close,
              std::shared_ptr<ModelClock> clock = nullptr, QWidget* parent = nullptr);

    const Content& content() const { return m_content; }
    QAbstractButton* closeButton() const { return m_close; }
    // None unless the figure is the mascot.
    GlimmView* mascot() const { return m_mascot; }

    QSize sizeHint() const override { return {width, height}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void paintIcon(QPainter& painter, bool dark) const;

    Content m_content;
    std::function<void()> m_open;
    QAbstractButton* m_close;
    GlimmView* m_mascot = nullptr;
    bool m_pressed = false;
};

} // namespace jg
