#pragma once

#include "JournalGlimm/Mascot/GlimmView.h"
#include "JournalGlimm/Reflections/ReflectionsController.h"

#include <optional>
#include <QPointer>
#include <QRect>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace jg {

class AppSettings;
class EndElidedLabel;
class ModelClock;
class SpinnerView;

// The one-line strip through which weekly reflections reach the Home page:
// the current reflection with "Read", an offer to write last week's, or the
// sign that one is being written. It draws the value its host passes and
// turns its button into a call on the controller; which value applies is
// the controller's decision. While writing it shows the companion, or the
// small spinner under minimal decoration or without a visible companion,
// and follows both settings as they change.
//
// For assistive technology the row is one group whose texts and button stay
// reachable one by one.
class WeekReflectionCard : public QWidget {
    Q_OBJECT

public:
    using Card = ReflectionsController::HomeCard;

    static constexpr int rowHeight = 34;
    static constexpr int widest = 460;
    static constexpr double radius = 10;
    static constexpr int sideInset = 12;
    static constexpr int spacing = 10;
    static constexpr double symbolSize = 13;
    static constexpr double titleSize = 12.5;
    static constexpr double excerptSize = 13.5;
    static constexpr double buttonTextSize = 11;
    static constexpr double badgeTextSize = 10;
    static constexpr int badgeHeight = 16;
    static constexpr int badgeInset = 6;
    static constexpr QSize companionSize{28, 30};
    static constexpr double companionScale = 0.45;
    static constexpr double companionFrameInterval = 1.0 / 15;

    // Where the row's items lie, leading edge first; what a state does not
    // show is empty.
    struct Layout {
        QRect symbol;
        QRect indicator;
        QRect title;
        QRect badge;
        QRect text;
        QRect button;
    };

    // What the writing companion is given, for the character and level in
    // force.
    static GlimmView::Inputs companionInputs(GlimmCharacter character, DecorationLevel decoration);

    WeekReflectionCard(ReflectionsController& reflections, AppSettings& settings, ModelClock& clock,
                       const Card& card, QWidget* parent = nullptr);

    const Card& card() const { return m_card; }
    // Rebuilds the row for `card`; the same value changes nothing.
    void setCard(const Card& card);

    Layout layout() const;
    // The text that takes the remaining width, as written and as shown
    // (cut at the end with "…" when it does not fit).
    QString text() const;
    QString shownText() const;
    // "Your week" in the reflection state, else empty.
    QString title() const;
    bool showsBadge() const;
    // "Read" or "Write my weekly reflection"; null while writing.
    QPushButton* button() const;
    GlimmView* companion() const;
    SpinnerView* spinner() const;

    QSize sizeHint() const override { return {widest, rowHeight}; }
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void refreshIndicator();
    void refreshColors();
    void placeNow();

    ReflectionsController& m_reflections;
    AppSettings& m_settings;
    ModelClock& m_clock;
    Card m_card;
    QHBoxLayout* m_row;
    QWidget* m_symbol = nullptr;
    QLabel* m_title = nullptr;
    QWidget* m_badge = nullptr;
    EndElidedLabel* m_text = nullptr;
    QPointer<QPushButton> m_button;
    QPointer<GlimmView> m_companion;
    QPointer<SpinnerView> m_spinner;
};

} // namespace jg
