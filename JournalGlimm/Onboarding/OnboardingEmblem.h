#pragma once

#include "JournalGlimm/Foundation/ModelClock.h"
#include "JournalGlimm/Mascot/GlimmView.h"

#include <memory>
#include <optional>
#include <QRectF>
#include <QString>
#include <QWidget>

namespace jg {

// The picture at the top of an onboarding step: the companion, waving when
// asked, or a symbol in a tinted circle when there is no companion or the
// decoration is minimal. A decoration only: assistive technology skips it.
class OnboardingEmblem final : public QWidget {
    Q_OBJECT

public:
    static constexpr double circleSide = 64;
    static constexpr double symbolSide = 26;
    static constexpr double symbolHeight = 96;
    static constexpr QSizeF companionSize{160, 96};

    struct Look {
        std::optional<GlimmCharacter> companion;
        DecorationLevel decoration = DecorationLevel::calm;
        QString glyph = QStringLiteral("sparkles");
        bool waving = false;

        bool operator==(const Look&) const = default;
        // The symbol form: no companion, or a minimal decoration.
        bool showsSymbol() const { return !companion || decoration == DecorationLevel::minimal; }
    };

    // Where the symbol form's parts go, the emblem's top-left corner at the origin.
    struct SymbolLayout {
        QRectF circle;
        QRectF symbol;
        QSizeF size;

        bool operator==(const SymbolLayout&) const = default;
    };
    static SymbolLayout symbolLayout();
    // How the companion stands in the emblem.
    static GlimmView::Inputs companionInputs(GlimmCharacter companion, DecorationLevel decoration,
                                             bool waving);

    // `clock` paces the companion; the system clock when null.
    explicit OnboardingEmblem(const Look& look, std::shared_ptr<ModelClock> clock = nullptr,
                              QWidget* parent = nullptr);

    const Look& look() const { return m_look; }
    void setLook(const Look& look);
    // The companion's view; null in the symbol form.
    GlimmView* companionView() const { return m_glimm; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<ModelClock> m_clock;
    Look m_look;
    GlimmView* m_glimm = nullptr;
};

} // namespace jg
