#pragma once

#include "JournalCore/Entries/Entry.h"

#include <memory>
#include <QDateTime>
#include <QRectF>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace jg {

class ModelClock;

// Where an entry stands on its way to text: two numbered steps,
// "Transcribing" then "Tidying" (a typed entry, which is never transcribed,
// shows a spinner with "Tidying" instead), the time since processing began,
// and a line that the entry is saved. Only the clock redraws once a second.
class PipelineSteps final : public QWidget {
    Q_OBJECT

public:
    enum class StepState { current, done, pending };

    static constexpr double badgeSide = 17;
    static constexpr double labelSpacing = 5;
    static constexpr double rowSpacing = 8;
    static constexpr double clockPadding = 4;
    static constexpr double arrowSide = 10;
    static constexpr double lineSpacing = 6;
    static constexpr double spinnerSide = 12;
    static constexpr double spinnerScale = 0.8;
    static constexpr int tickMilliseconds = 1000;

    // 2 while tidying and always for a typed entry; 1 otherwise.
    static int currentStep(PipelineStage stage, bool typed);
    static StepState stepState(int number, int current);
    // "Tidying", "Step 1 of 2: transcribing" or "Step 2 of 2: tidying".
    static QString accessibleLabel(PipelineStage stage, bool typed);
    // The seconds from `since` to `now` as "4:07" or "1:02:09"; 0:00 when
    // `since` lies ahead.
    static QString elapsedText(const QDateTime& since, const QDateTime& now);

    // Where the parts go, the widget's top-left corner at the origin.
    struct Layout {
        std::optional<QRectF> spinner;
        QRectF firstBadge; // the spinner's title for a typed entry
        QRectF firstTitle;
        std::optional<QRectF> arrow;
        std::optional<QRectF> secondBadge;
        std::optional<QRectF> secondTitle;
        QRectF clock;
        QRectF reassurance;
        double height = 0;
    };
    static Layout layout(bool typed);

    explicit PipelineSteps(std::shared_ptr<ModelClock> clock, QWidget* parent = nullptr);

    void setInputs(PipelineStage stage, const QDateTime& since, bool typed);
    PipelineStage stage() const { return m_stage; }
    const QDateTime& since() const { return m_since; }
    bool typed() const { return m_typed; }
    // The clock as drawn now.
    QString elapsed() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void paintBadge(QPainter& painter, const QRectF& box, int number, bool dark) const;
    void updateTurning();

    std::shared_ptr<ModelClock> m_clock;
    PipelineStage m_stage = PipelineStage::recorded;
    QDateTime m_since;
    bool m_typed = false;
    QTimer m_tick;
    QTimer m_turn;
};

} // namespace jg
