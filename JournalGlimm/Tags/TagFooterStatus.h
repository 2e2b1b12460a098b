#pragma once

#include "JournalGlimm/Tags/TagManagerController.h"

#include <optional>
#include <QWidget>

namespace jg {

class DynamicColor;

// The start of the tag manager's footer, exactly one of: the progress of
// the running change (a bar and "Updating 3 of 10 entries…"), the status
// of the last change with its symbol, or the hint that changes reach every
// entry and cannot be undone. Status and hint wrap to two lines at most.
class TagFooterStatus final : public QWidget {
    Q_OBJECT

public:
    static constexpr int barWidth = 140;
    static constexpr double barHeight = 5;
    static constexpr int spacing = 8;
    static constexpr int symbolSide = 13;
    static constexpr int maximumLines = 2;

    struct State {
        bool applying = false;
        TagManagerController::Progress progress;
        std::optional<QString> status;
        bool statusIsError = false;
        bool operator==(const State&) const = default;
    };

    enum class Kind { progress, status, hint };

    // What a paint drew, so tests can check it without reading pixels.
    struct Drawn {
        Kind kind = Kind::hint;
        // The filled part of the bar, 0…1; only for progress.
        double barFraction = 0;
        // Empty without a symbol.
        QString symbol;
        const DynamicColor* symbolColor = nullptr;
        const DynamicColor* textColor = nullptr;
        QString text;
        // The lines as drawn; the last one ends in an ellipsis when the
        // text did not fit.
        QStringList lines;
    };

    static State stateOf(const TagManagerController& controller);
    // What to draw for `state` in a width of `width`.
    static Drawn layout(const State& state, double width);

    explicit TagFooterStatus(QWidget* parent = nullptr);

    const State& state() const { return m_state; }
    void setState(const State& state);
    // The last paint's report; for tests and renders.
    const Drawn& lastDrawn() const { return m_drawn; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    State m_state;
    Drawn m_drawn;
};

} // namespace jg
