#pragma once

#include "JournalGlimm/Onboarding/OnboardingEmblem.h"
#include "JournalGlimm/Onboarding/OnboardingFlow.h"

#include <functional>
#include <optional>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QGraphicsOpacityEffect;
class QLabel;
class QLineEdit;
class QVariantAnimation;
class QVBoxLayout;

namespace jg {

class AppModel;
class BackLink;
class PrimaryCapsule;
class Restyler;
class StepDots;
class StepStage;
class StylePicker;

// The content of the onboarding sheet: a header with Back and the step dots
// over one page per step, on the paper with the accent's glow. It keeps no
// onboarding state of its own: it draws the shared flow, the account and the
// settings, and every control calls one of the model's onboarding operations.
// The sheet cannot be dismissed: Escape only finishes onboarding on the
// microphone step, and Return presses the step's primary capsule.
class OnboardingView final : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize sheetSize{640, 540};
    static constexpr int sideInset = 32;
    static constexpr int topInset = 16;
    static constexpr int bottomInset = 22;
    static constexpr int headerHeight = 22;
    static constexpr double backTextSize = 12;
    static constexpr double backSymbolSide = 12;
    static constexpr double stepSeconds = 0.22;
    static constexpr double stepRise = 8;
    static constexpr double stateFadeSeconds = 0.15;
    static constexpr QPointF glowCentre{0.5, 0.18};
    static constexpr double glowRadius = 300;
    static constexpr double focusWaitSeconds = 0.08;
    // The callout text of the steps' messages.
    static constexpr double calloutSize = 12;

    explicit OnboardingView(AppModel& model, QWidget* parent = nullptr);
    // A view deleted on screen (its sheet rebuilt) leaves the count too.
    ~OnboardingView() override;

    // Reads the flow, the account and the settings again.
    void refresh();

    // MARK: What is drawn now

    // The decoration the background and emblem follow: on the welcome step
    // the one adopting the selection would store, else the one in effect.
    DecorationLevel decorationShown() const;
    std::optional<GlimmCharacter> companionShown() const;
    // The glow's strength at its centre; none under a minimal decoration.
    static std::optional<double> glowOpacity(DecorationLevel level);
    // The emblem of a step: `glyph` replaces the companion.
    OnboardingEmblem::Look emblemLook(const std::optional<QString>& glyph, bool waving) const;
    OnboardingEmblem::Look stepEmblemLook(OnboardingFlow::Step step) const;

    QWidget* header() const { return m_header; }
    QAbstractButton* backButton() const;
    StepDots* stepDots() const { return m_dots; }
    // The current step's page and its parts.
    QWidget* page() const;
    OnboardingFlow::Step pageStep() const { return m_pageStep; }
    PrimaryCapsule* primary() const;
    StylePicker* stylePicker() const;
    OnboardingEmblem* emblem() const;
    // A step change rising in, or an account or microphone change fading in.
    bool isAnimatingStep() const;
    bool isFadingState() const;

    // The welcome step's look picker: previews `style` over the application.
    void choose(AppStyle style);
    // Focuses the account step's field its state asks for, 80 ms from now.
    void focusAccountField();

    // The text pieces every step is made of.
    static QLabel* title(const QString& text);
    static QLabel* line(const QString& text);
    static QLabel* note(const QString& text);
    // Return in `field` runs `submit` and goes no further: the sheet's
    // default capsule must not act on the same key a second time, and a
    // disabled one must not swallow it.
    static void submitOnReturn(QLineEdit* field, std::function<void()> submit);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* makeContent();
    QWidget* makeHeader();
    QWidget* makePage(OnboardingFlow::Step step);
    QWidget* welcomeStep();
    QWidget* accountStep();
    QWidget* microphoneStep();

    void showPage(bool animated);
    void stepChanged();
    void accountChanged();
    void microphoneChanged();
    void riseIn(QWidget* page);
    void fadeIn(QWidget* page);
    void refreshHeader();

    AppModel& m_model;
    Restyler* m_restyler;
    QWidget* m_header = nullptr;
    BackLink* m_back = nullptr;
    StepDots* m_dots = nullptr;
    StepStage* m_stage = nullptr;
    QPointer<QWidget> m_page;
    OnboardingFlow::Step m_pageStep = OnboardingFlow::Step::welcome;
    QPointer<PrimaryCapsule> m_primary;
    QPointer<StylePicker> m_picker;
    QPointer<OnboardingEmblem> m_emblem;
    QVariantAnimation* m_rise;
    QVariantAnimation* m_fade;
    bool m_counted = false;
};

} // namespace jg
