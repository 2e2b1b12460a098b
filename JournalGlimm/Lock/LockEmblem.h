#pragma once

#include "JournalGlimm/Foundation/ModelClock.h"
#include "JournalGlimm/Mascot/GlimmView.h"
#include "JournalGlimm/Settings/PreferenceEnums.h"

#include <memory>
#include <optional>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

namespace jg {

// The picture at the top of the lock card: the companion at rest when one
// is shown, else a lock in a tinted circle. A decoration only: assistive
// technology skips it.
class LockEmblem final : public QWidget {
    Q_OBJECT

public:
    static constexpr double circleSide = 64;
    static constexpr double symbolSide = 34;
    static constexpr double symbolHeight = 88;
    static constexpr double topPadding = 8;
    static constexpr QSizeF companionSize{160, 100};

    // Where the lock's parts go, the emblem's top-left corner at the origin.
    struct Layout {
        QRectF circle;
        QRectF symbol;
        QSizeF size;

        bool operator==(const Layout&) const = default;
    };
    static Layout lockLayout();
    static QString lockSymbol() { return QStringLiteral("lock.fill"); }

    // How the companion stands in the emblem.
    static GlimmView::Inputs companionInputs(GlimmCharacter companion, DecorationLevel decoration);

    // `clock` paces the companion; the system clock when null.
    explicit LockEmblem(std::shared_ptr<ModelClock> clock, QWidget* parent = nullptr);

    // None shows the lock.
    void setCompanion(std::optional<GlimmCharacter> companion, DecorationLevel decoration);
    std::optional<GlimmCharacter> companion() const { return m_companion; }
    // The companion's view; null while the lock shows.
    GlimmView* companionView() const { return m_glimm; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<ModelClock> m_clock;
    std::optional<GlimmCharacter> m_companion;
    GlimmView* m_glimm = nullptr;
};

} // namespace jg
