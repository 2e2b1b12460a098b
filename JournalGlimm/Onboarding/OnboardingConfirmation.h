#pragma once

#include <QWidget>

namespace jg {

// A confirmation line of the onboarding steps: the filled check and its text
// in 14 px medium sage, centred ("Signed in as …", "The microphone is ready.").
class OnboardingConfirmation final : public QWidget {
    Q_OBJECT

public:
    static constexpr double textSize = 14;
    static constexpr double symbolSide = 14;
    static constexpr double symbolGap = 5;

    explicit OnboardingConfirmation(const QString& text, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

} // namespace jg
